"""lookup() against the built-in lexicon: the telling rows, the dict shapes, and when the
lexicon is loaded."""
import ctypes
import json
import pathlib
import subprocess
import sys
import textwrap

import pytest

import kelvora

ANALYSIS_KEYS = ["token", "index", "char_offset", "entries", "stem", "semantic", "confidence"]
ENTRY_KEYS = ["lang", "latin_word", "prob", "category"]
STEM_KEYS = ["matched_stem", "stripped_prefix", "stripped_suffix", "normalized"]

MASTER_JSON = pathlib.Path(__file__).resolve().parents[2] / "data" / "master.json"


def entry(lang, latin_word, prob, category):
    return {"lang": lang, "latin_word": latin_word, "prob": prob, "category": category}


TELLING_ROWS = {
    "آمي": [entry("fr", "ami", 100.0, "family_relationships")],
    "آش": [entry("darija", None, 50.0, "slang_fillers"),
           entry("darija", None, 50.0, "functional_grammar")],
    "أبليكاسيون": [entry("fr", "application", 50.0, "technology_digital"),
                   entry("en", "application", 50.0, "technology_digital")],
    "بزاف": [entry("darija", None, 33.33, "slang_fillers"),
             entry("darija", None, 33.33, "common_descriptions"),
             entry("darija", None, 33.33, "functional_grammar")],
    "بون": [entry("fr", "bon", 25.0, "adjectives_expressions"),
            entry("fr", "bonne", 25.0, "adjectives_expressions"),
            entry("fr", "bon", 25.0, "money_commerce"),
            entry("fr", "pont", 25.0, "transportation_vehicles")],
    "پور فابور": [entry("es", "por favor", 100.0, "slang_fillers")],
}


@pytest.mark.parametrize("word", list(TELLING_ROWS))
def test_telling_rows_are_exact_matches(word):
    result = kelvora.lookup(word)
    assert list(result) == ANALYSIS_KEYS
    assert result == {"token": word, "index": 0, "char_offset": 0, "entries": TELLING_ROWS[word],
                      "stem": None, "semantic": None, "confidence": 1.0}
    for e in result["entries"]:
        assert list(e) == ENTRY_KEYS
        assert type(e["prob"]) is float
        assert (e["latin_word"] is None) == (e["lang"] == "darija")


def test_article_is_stripped_from_a_key():
    result = kelvora.lookup("الحانوت")
    assert list(result) == ANALYSIS_KEYS
    assert list(result["stem"]) == STEM_KEYS
    assert result["stem"] == {"matched_stem": "حانوت", "stripped_prefix": "ال",
                              "stripped_suffix": None, "normalized": False}
    assert result["confidence"] == 0.85
    assert result["token"] == "الحانوت"
    assert result["entries"] == kelvora.lookup("حانوت")["entries"] != []
    assert (result["index"], result["char_offset"], result["semantic"]) == (0, 0, None)


# Written forms that suffix stripping would send to an unrelated key: رابي ("my Lord") would
# become the English loan راب (rap), عليك ("on you") the first name علي.
@pytest.mark.parametrize("word", ["رابي", "عليك", "عليها", "عليهم"])
def test_forms_that_stripping_would_misread_are_keys(word):
    result = kelvora.lookup(word)
    assert result["stem"] is None and result["confidence"] == 1.0
    assert {e["lang"] for e in result["entries"]} == {"darija"}


@pytest.mark.parametrize("word", ["", " بون", "بون ", "پور  فابور", "BON", "bon", "q"])
def test_words_that_match_nothing(word):
    assert kelvora.lookup(word) == {"token": word, "index": 0, "char_offset": 0, "entries": [],
                                    "stem": None, "semantic": None, "confidence": 0.0}


def test_every_call_returns_new_objects():
    first = kelvora.lookup("بون")
    first["entries"][0]["latin_word"] = "changed"
    first["entries"].clear()
    assert kelvora.lookup("بون")["entries"] == TELLING_ROWS["بون"]


class _MallInfo2(ctypes.Structure):
    _fields_ = [(name, ctypes.c_size_t) for name in (
        "arena", "ordblks", "smblks", "hblks", "hblkhd", "usmblks", "fsmblks", "uordblks",
        "fordblks", "keepcost")]


def _heap_probe_available():
    try:
        ctypes.CDLL(None).mallinfo2
    except (OSError, AttributeError):
        return False
    return True


@pytest.mark.skipif(not _heap_probe_available(), reason="needs glibc's mallinfo2")
def test_lexicon_is_loaded_by_the_first_lookup_only():
    # The lexicon, once loaded, keeps its keys and entries on the C heap, while Python's own
    # small objects live in pymalloc arenas. So the C heap grows by the size of the lexicon at
    # the call that loads it and stays flat on later lookups. If import, or a function that
    # does not need the lexicon, had loaded it, the first lookup would not grow the heap.
    entries = sum(len(senses) for senses in json.loads(MASTER_JSON.read_text("utf-8")).values())
    script = textwrap.dedent("""
        import ctypes, json, sys
        class MallInfo2(ctypes.Structure):
            _fields_ = [(n, ctypes.c_size_t) for n in (
                "arena", "ordblks", "smblks", "hblks", "hblkhd", "usmblks", "fsmblks",
                "uordblks", "fordblks", "keepcost")]
        mallinfo2 = ctypes.CDLL(None).mallinfo2
        mallinfo2.restype = MallInfo2
        def in_use():
            info = mallinfo2()
            return info.uordblks + info.hblkhd
        import kelvora
        for f in (kelvora.tokenize, kelvora.normalize_arabic, kelvora.arabizi_to_arabic,
                  kelvora.detect_script, kelvora.normalize):
            f("salam 3lik بون")
        before = in_use()
        kelvora.lookup("بون")
        loaded = in_use()
        kelvora.lookup("بزاف")
        kelvora.lookup("الحانوت")
        after = in_use()
        print(json.dumps([loaded - before, after - loaded]))
    """)
    out = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                         check=True).stdout
    first, later = json.loads(out)
    # sizeof(Entry) alone is over 100 bytes; 64 per entry leaves room for allocator detail.
    assert first - later >= 64 * entries, (first, later)
