"""analyze() in its four modes, the fields selection, and run_codeswitch's result shape."""
import time

from hypothesis import given, settings, strategies as st
import pytest

import kelvora

WALK = "3 دراهم ف الحانوت"
ANALYSIS_KEYS = ["token", "index", "char_offset", "entries", "stem", "semantic", "confidence"]


def test_walk_through():
    result = kelvora.analyze(WALK)
    assert [list(a) for a in result] == [ANALYSIS_KEYS] * 4
    assert [(a["token"], a["index"], a["char_offset"], a["semantic"], a["confidence"]) for a in result] == [
        ("3", 0, 0, "MONEY", 0.6),
        ("دراهم", 1, 2, "MONEY", 1.0),
        ("ف", 2, 8, None, 1.0),
        ("الحانوت", 3, 10, None, 0.85),
    ]
    assert result[0]["entries"] == [] and result[0]["stem"] is None
    assert result[1]["stem"] is None and result[1]["entries"]
    assert result[3]["stem"] == {"matched_stem": "حانوت", "stripped_prefix": "ال",
                                 "stripped_suffix": None, "normalized": False}


@pytest.mark.parametrize("mode", ["full", "FULL", "Full", "", "anything"])
def test_unrecognised_modes_fall_back_to_full(mode):
    assert kelvora.analyze(WALK, mode=mode) == kelvora.analyze(WALK)


@pytest.mark.parametrize("fields,keys", [
    (["token", "confidence"], ["token", "confidence"]),
    (["confidence", "token", "confidence"], ["confidence", "token"]),
    (("lang", "latin", "category"), ["lang", "latin", "category"]),
    (["nope", "text", "latin_word"], []),
    ([], []),
])
def test_fields_selection(fields, keys):
    result = kelvora.analyze(WALK, fields=fields)
    assert [list(d) for d in result] == [keys] * 4


def test_repeated_field_names_do_not_multiply_the_work_per_token():
    # Naming a field again changes no dict, so a long fields list must cost its own length
    # once, not once per token (500 tokens x 50,000 names would be 25 million dict updates).
    phrase = " ".join(["salam"] * 500)
    names = ["token", "confidence"]
    many = names * 25_000
    start = time.perf_counter()
    result = kelvora.analyze(phrase, fields=many)
    elapsed = time.perf_counter() - start
    start = time.perf_counter()
    expected = kelvora.analyze(phrase, fields=names)
    kelvora.analyze("", fields=many)
    baseline = time.perf_counter() - start
    assert result == expected
    # Unbounded work took about 2 s here; the bound leaves room for a loaded machine.
    assert elapsed < 20 * baseline + 0.5, (elapsed, baseline)


def test_selected_values_follow_the_first_entry():
    full = kelvora.analyze(WALK)
    selected = kelvora.analyze(WALK, fields=["lang", "latin", "category", "stem", "entries"])
    for a, s in zip(full, selected):
        first = a["entries"][0] if a["entries"] else None
        assert s["lang"] == (first and first["lang"])
        assert s["latin"] == (first and first["latin_word"])
        assert s["category"] == (first and first["category"])
        assert s["stem"] == a["stem"] and s["entries"] == a["entries"]


def test_compact_mode():
    result = kelvora.analyze("3 دراهم , zzzq", mode="compact")
    assert [list(d) for d in result] == [["token", "index", "lang"]] * 4
    assert [d["lang"] for d in result] == [None, "darija", None, None]


def test_other_modes_return_their_own_results_and_ignore_fields():
    assert kelvora.analyze(WALK, mode="codeswitch") == kelvora.run_codeswitch(WALK)
    assert kelvora.analyze(WALK, mode="ner", fields=["token"]) == kelvora.run_ner(WALK)


@pytest.mark.parametrize("mode", [None, "full", "compact"])
def test_empty_phrase_gives_an_empty_list(mode):
    assert kelvora.analyze("", mode=mode) == []


def test_codeswitch_result_shape():
    result = kelvora.run_codeswitch("salam, labas")
    assert list(result) == ["spans", "tokens", "stats"]
    assert list(result["stats"]) == ["darija", "fr", "en", "es", "num", "punct", "other", "unknown"]
    assert all(isinstance(v, float) for v in result["stats"].values())
    assert [list(s) for s in result["spans"]] == [["text", "lang", "start", "end"]] * 3
    assert [list(t) for t in result["tokens"]] == [["token", "index", "lang", "latin", "confidence"]] * 3
    assert result["spans"][1]["lang"] == "punct" and result["tokens"][1]["confidence"] == 1.0
    assert abs(sum(result["stats"].values()) - 100.0) < 0.02


def test_codeswitch_of_empty_phrase():
    assert kelvora.run_codeswitch("") == {
        "spans": [], "tokens": [],
        "stats": dict.fromkeys(["darija", "fr", "en", "es", "num", "punct", "other", "unknown"], 0.0)}


def test_clock_time_is_darija_with_no_confidence():
    assert kelvora.run_codeswitch("10:30")["tokens"] == [
        {"token": "10:30", "index": 0, "lang": "darija", "latin": None, "confidence": 0.0}]


@pytest.mark.parametrize("phrase, tokens", [
    # The phone number stays one token in both readings; spelled out, its 78s would be
    # lexicon keys and win the transliteration the comparison.
    ("salam خويا 06 78 78 78 78", [("salam", "unknown"), ("خويا", "darija"),
                                   ("06 78 78 78 78", "other")]),
    # The clock time survives the transliteration that the Arabizi words win.
    ("wach 3ndk 10:30", [("واش", "darija"), ("عندك", "darija"), ("10:30", "darija")]),
])
def test_numbers_keep_their_digits_through_transliteration(phrase, tokens):
    assert [(t["token"], t["lang"]) for t in kelvora.run_codeswitch(phrase)["tokens"]] == tokens


@settings(max_examples=200, deadline=None)
@given(st.text(alphabet=st.characters(exclude_categories=("Cs",)), max_size=40)
       | st.text(alphabet=st.sampled_from(list("3ab7 9ل ا،.:0612-@w")), max_size=40))
def test_no_phrase_fails(phrase):
    full = kelvora.analyze(phrase)
    assert kelvora.analyze(phrase, mode="compact") == [
        {"token": a["token"], "index": a["index"],
         "lang": a["entries"][0]["lang"] if a["entries"] else None} for a in full]
    assert kelvora.analyze(phrase, mode="codeswitch") == kelvora.run_codeswitch(phrase)
    assert kelvora.analyze(phrase, mode="ner") == kelvora.run_ner(phrase)


# Token texts are cut out of the phrase only when the tokens are the phrase's own; when the
# Arabizi transliteration wins, they are its Arabic words. Both cases in every storage width
# (ASCII, Latin-1 with "é", two bytes with an Arabic word, four with an emoji).
@pytest.mark.parametrize("tail", ["", " é", " واش", " 😀"])
@pytest.mark.parametrize("phrase", ["salam 3likom khoya", "salam, labas"])
def test_codeswitch_token_texts_match_the_analysis_they_come_from(phrase, tail):
    text = phrase + tail
    result = kelvora.run_codeswitch(text)
    transliterated = [t["token"] for t in kelvora.analyze(kelvora.arabizi_to_arabic(text))]
    own = [t["text"] for t in kelvora.tokenize(text)]
    tokens = [t["token"] for t in result["tokens"]]
    assert tokens in (own, transliterated)
    # Digits 2 to 9 make the transliteration win whenever it covers more of the lexicon.
    if "3" in phrase:
        assert tokens == transliterated and tokens != own
    else:
        assert tokens == own
    assert [s["text"] for s in result["spans"]][0].split(" ")[0] == tokens[0]
