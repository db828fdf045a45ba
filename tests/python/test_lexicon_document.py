"""The lexicon document and the two tools that make and check it.

The checker is run as the command a maintainer runs after an edit, on the
shipped document and on copies with one fault each; the builder is run on
small authoring files written here.
"""

import json
import subprocess
import sys
from pathlib import Path

import pytest

REPO_ROOT = Path(__file__).resolve().parents[2]
CHECKER = REPO_ROOT / "tools" / "check_lexicon.py"
BUILDER = REPO_ROOT / "tools" / "build_lexicon.py"
DOCUMENT = REPO_ROOT / "data" / "master.json"


def run(script, *args):
    return subprocess.run([sys.executable, str(script), *map(str, args)],
                          capture_output=True, text=True, encoding="utf-8")


def test_shipped_document_passes_every_check():
    result = run(CHECKER)
    assert result.returncode == 0, result.stdout + result.stderr
    assert "all checks passed" in result.stdout


def _load():
    return json.loads(DOCUMENT.read_text(encoding="utf-8"))


def _dump(doc, **kw):
    options = {"ensure_ascii": False, "indent": 4}
    options.update(kw)
    return json.dumps(doc, **options) + "\n"


def _first_key_with(doc, n):
    return next(k for k, v in doc.items() if len(v) == n)


def _int_prob(doc):
    key = _first_key_with(doc, 1)
    doc[key][0]["prob"] = 100
    return _dump(doc)


def _uneven_share(doc):
    key = _first_key_with(doc, 2)
    for e in doc[key]:
        e["prob"] = 100.0
    return _dump(doc)


def _member_order(doc):
    key = _first_key_with(doc, 1)
    e = doc[key][0]
    doc[key][0] = {"latin_word": e["latin_word"], "lang": e["lang"],
                   "prob": e["prob"], "category": e["category"]}
    return _dump(doc)


def _reversed_keys(doc):
    return _dump(dict(reversed(list(doc.items()))))


def _darija_with_latin(doc):
    key = next(k for k, v in doc.items() if v[0]["lang"] == "darija")
    doc[key][0]["latin_word"] = "x"
    return _dump(doc)


def _without(key):
    def mutate(doc):
        del doc[key]
        return _dump(doc)
    return mutate


def _with_article_key(doc):
    doc["الحانوت"] = doc["حانوت"]
    return _dump(dict(sorted(doc.items())))


def _changed_telling_row(doc):
    doc["بون"][3]["latin_word"] = "ponts"
    return _dump(doc)


FAULTS = [
    ("int prob", _int_prob, "prob 100 with 1 entries"),
    ("two entries at 100.0 each", _uneven_share, "prob 100.0 with 2 entries"),
    ("members reordered", _member_order, "entry members ['latin_word', 'lang'"),
    ("keys out of order", _reversed_keys, "key order:"),
    ("escaped text", lambda d: _dump(d, ensure_ascii=True), "\\u escapes"),
    ("two-space indentation", lambda d: _dump(d, indent=2), "layout differs"),
    ("trailing garbage", lambda d: _dump(d) + "}", "trailing garbage"),
    ("darija sense with a source word", _darija_with_latin, "darija entry with latin_word 'x'"),
    ("walk-through key missing", _without("ف"), "'ف' must be a key"),
    ("article form as a key", _with_article_key, "'الحانوت' must not be a key"),
    ("telling row edited", _changed_telling_row, "telling row 'بون'"),
]


@pytest.mark.parametrize("mutate, expected",
                         [pytest.param(m, e, id=name) for name, m, e in FAULTS])
def test_checker_reports_each_fault(tmp_path, mutate, expected):
    path = tmp_path / "master.json"
    path.write_text(mutate(_load()), encoding="utf-8")
    result = run(CHECKER, path)
    assert result.returncode == 1
    assert expected in result.stderr


def test_checker_rejects_duplicate_key(tmp_path):
    text = DOCUMENT.read_text(encoding="utf-8")
    first = text.index('\n    "') + 1
    second = text.index('\n    "', first) + 1
    # Repeat the first member right after itself.
    path = tmp_path / "master.json"
    path.write_text(text[:second] + text[first:second] + text[second:], encoding="utf-8")
    result = run(CHECKER, path)
    assert result.returncode == 1
    assert "occurs 2 times" in result.stderr


def _write(path, rows):
    path.write_text("".join("\t".join(r) + "\n" for r in rows), encoding="utf-8")
    return path


def test_builder_merges_files_into_the_document_layout(tmp_path):
    d = _write(tmp_path / "d.tsv", [
        ("ما", "darija", "-", "functional_grammar"),
        ("ما", "darija", "-", "functional_grammar"),
        ("ما", "darija", "-", "nature_animals"),
        ("آش", "darija", "-", "slang_fillers"),
    ])
    f = _write(tmp_path / "f.tsv", [
        ("تيليفون", "fr", "téléphone", "technology_digital"),
        ("تيليفون", "en", "telephone", "technology_digital"),
    ])
    out = tmp_path / "master.json"
    result = run(BUILDER, d, f, "-o", out)
    assert result.returncode == 0, result.stderr
    entry = ('        {{\n            "lang": "{}",\n            "latin_word": {},\n'
             '            "prob": {},\n            "category": "{}"\n        }}')
    expected = (
        '{\n'
        '    "آش": [\n' + entry.format("darija", "null", "100.0", "slang_fillers") + '\n    ],\n'
        '    "تيليفون": [\n'
        + entry.format("fr", '"téléphone"', "50.0", "technology_digital") + ',\n'
        + entry.format("en", '"telephone"', "50.0", "technology_digital") + '\n    ],\n'
        '    "ما": [\n'
        + entry.format("darija", "null", "33.33", "functional_grammar") + ',\n'
        + entry.format("darija", "null", "33.33", "functional_grammar") + ',\n'
        + entry.format("darija", "null", "33.33", "nature_animals") + '\n    ]\n'
        '}\n')
    assert out.read_text(encoding="utf-8") == expected


@pytest.mark.parametrize("rows_a, rows_b, expected", [
    pytest.param([("بون", "fr", "bon", "adjectives_expressions")],
                 [("بون", "es", "bueno", "adjectives_expressions")],
                 "in both", id="key in two files"),
    pytest.param([("ف", "darija", "-", "functional_grammar"),
                  ("و", "darija", "-", "functional_grammar"),
                  ("ف", "darija", "-", "functional_grammar")],
                 [], "not adjacent", id="senses not adjacent"),
    pytest.param([("ف", "darija", "fi", "functional_grammar")], [],
                 "expected '-'", id="darija sense with a source word"),
    pytest.param([("بون", "fr", "-", "adjectives_expressions")], [],
                 "needs its source word", id="loanword without source word"),
    pytest.param([("ف", "darija", "-", "grammar")], [],
                 "unknown category", id="unknown category"),
    pytest.param([("ف", "darija", "-")], [], "expected 4", id="missing field"),
    pytest.param([("ف", "darija", "-", "functional_grammar")] * 5, [],
                 "has 5 senses", id="five senses"),
])
def test_builder_refuses_bad_input(tmp_path, rows_a, rows_b, expected):
    out = tmp_path / "master.json"
    a = _write(tmp_path / "a.tsv", rows_a)
    b = _write(tmp_path / "b.tsv", rows_b)
    result = run(BUILDER, a, b, "-o", out)
    assert result.returncode == 1
    assert expected in result.stderr
    assert not out.exists()


def test_export_then_build_gives_the_shipped_document_back(tmp_path):
    rows = tmp_path / "lexicon.tsv"
    rebuilt = tmp_path / "master.json"
    assert run(BUILDER, "--export", rows).returncode == 0
    assert run(BUILDER, rows, "-o", rebuilt).returncode == 0
    assert rebuilt.read_bytes() == (REPO_ROOT / "data" / "master.json").read_bytes()
