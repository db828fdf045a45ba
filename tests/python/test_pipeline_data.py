"""The vocabulary documents of the companion pipeline and their checker.

The checker is run as a maintainer runs it: on the shipped documents, and on
copies of them with one fault each, where it must name the fault and fail.
"""

import json
import shutil
import subprocess
import sys
from pathlib import Path

import pytest

REPO_ROOT = Path(__file__).resolve().parents[2]
CHECKER = REPO_ROOT / "tools" / "check_pipeline_data.py"
DATA = REPO_ROOT / "data" / "pipeline"
FILES = ["gazetteer.json", "latin_words.json", "arabizi_words.json", "loans.json", "social.json"]


def run(*args):
    return subprocess.run([sys.executable, str(CHECKER), *map(str, args)],
                          capture_output=True, text=True, encoding="utf-8")


def dump(doc):
    return json.dumps(doc, ensure_ascii=False, indent=4) + "\n"


def load(name):
    return json.loads((DATA / name).read_text(encoding="utf-8"))


@pytest.fixture
def docs_dir(tmp_path):
    for name in FILES:
        shutil.copy(DATA / name, tmp_path / name)
    return tmp_path


def test_shipped_documents_pass_and_print_their_counts():
    result = run()
    assert result.returncode == 0, result.stdout + result.stderr
    assert "all checks passed" in result.stdout
    gz = load("gazetteer.json")
    # The printed counts are the documents' own sizes.
    line = next(l for l in result.stdout.splitlines() if l.strip().startswith("first_names"))
    assert line.split() == ["first_names", "arabic", str(len(gz["first_names"]["arabic"])),
                            "latin", str(len(gz["first_names"]["latin"]))]
    words = load("arabizi_words.json")["words"]
    assert f"words {len(words):>5}".split() in [l.split() for l in result.stdout.splitlines()]


def test_copy_of_shipped_documents_passes(docs_dir):
    result = run("--dir", docs_dir)
    assert result.returncode == 0, result.stdout


def put_in_list(doc, path, value):
    target = doc
    for key in path[:-1]:
        target = target[key]
    target[path[-1]] = sorted(target[path[-1]] + [value])


FAULTS = [
    # (document, path to a list, entry added, words the report must contain)
    ("gazetteer.json", ["places", "latin"], "agadir", "duplicate entry 'agadir'"),
    ("gazetteer.json", ["places", "latin"], "", "empty string"),
    ("gazetteer.json", ["places", "latin"], "Rabat city", "'Rabat city' is not lower-case"),
    ("gazetteer.json", ["places", "latin"], "beni  mellal", "stray whitespace"),
    ("gazetteer.json", ["places", "latin"], "tanja ", "stray whitespace"),
    ("gazetteer.json", ["places", "latin"], "fe\u0300s", "is not in NFC"),
    ("gazetteer.json", ["places", "latin"], "فاس", "Arabic letters in a Latin list"),
    ("gazetteer.json", ["places", "arabic"], "fes", "Latin letters in an Arabic list"),
    ("gazetteer.json", ["first_names", "latin"], "3lik", "function word '3lik' is listed as a name"),
    ("gazetteer.json", ["surnames", "latin"], "agadir", "'agadir' is in more than one member (surnames, places)"),
    ("gazetteer.json", ["first_names", "arabic"], "عليك", "function word 'عليك' is listed as a name"),
    ("latin_words.json", ["fr"], "radio", "'radio' is in more than one of"),
    ("latin_words.json", ["en"], "wakha", "'wakha' is an Arabizi word but listed under en"),
    ("latin_words.json", ["es"], "Hola", "'Hola' is not lower-case"),
    ("arabizi_words.json", ["words"], "Wach", "not lower-case ASCII letters and digits"),
    ("arabizi_words.json", ["function_words"], "zzzq", "'zzzq' is not in words"),
]


def sense(lang="fr", latin_word="style", prob=100.0, category="clothing_fashion"):
    return {"lang": lang, "latin_word": latin_word, "prob": prob, "category": category}


LOAN_FAULTS = [
    # (key, senses, words the report must contain)
    ("فيديو", [sense(latin_word="vidéo", category="technology_digital")], "is a key of data/master.json"),
    ("ستيل", [sense(lang="darija")], "lang must be one of fr, en, es"),
    ("ستيل", [sense(category="style")], "category 'style' is none of the lexicon's"),
    ("ستيل", [sense(prob=50.0)], "prob must be 100.0"),
    ("ستيل", [sense(latin_word=None)], "latin_word must be the source word"),
    ("style", [sense()], "not written in Arabic letters alone"),
]


@pytest.mark.parametrize("key, senses, message", LOAN_FAULTS,
                         ids=[f"loans:{f[0]}:{f[2][:20]}" for f in LOAN_FAULTS])
def test_one_bad_loan_is_named(docs_dir, key, senses, message):
    doc = load("loans.json")
    doc[key] = senses
    (docs_dir / "loans.json").write_text(dump(dict(sorted(doc.items()))), encoding="utf-8")
    result = run("--dir", docs_dir)
    assert result.returncode == 1
    assert message in result.stdout, result.stdout


@pytest.mark.parametrize("name, path, value, message", FAULTS,
                         ids=[f"{f[0]}:{'.'.join(f[1])}:{f[2]!r}" for f in FAULTS])
def test_one_bad_entry_is_named(docs_dir, name, path, value, message):
    doc = load(name)
    put_in_list(doc, path, value)
    (docs_dir / name).write_text(dump(doc), encoding="utf-8")
    result = run("--dir", docs_dir)
    assert result.returncode == 1
    assert message in result.stdout, result.stdout


def _edit(name, change):
    def apply(docs_dir):
        doc = load(name)
        change(doc)
        (docs_dir / name).write_text(dump(doc), encoding="utf-8")
    return apply


def _write_text(name, text):
    def apply(docs_dir):
        (docs_dir / name).write_text(text, encoding="utf-8")
    return apply


def _unsort(doc):
    doc["fr"] = list(reversed(doc["fr"]))


DOCUMENT_FAULTS = [
    ("missing member", _edit("gazetteer.json", lambda d: d.pop("religions")),
     "missing member(s) religions"),
    ("unknown member", _edit("gazetteer.json", lambda d: d.update(persons={"arabic": [], "latin": []})),
     "unknown member(s) persons"),
    ("script missing", _edit("gazetteer.json", lambda d: d["places"].pop("latin")),
     "gazetteer.json places: missing member(s) latin"),
    ("not an array", _edit("arabizi_words.json", lambda d: d.update(words="wach")),
     "must be an array of strings"),
    ("not a string", _edit("latin_words.json", lambda d: d["en"].append(7)),
     "7 is not a string"),
    ("unsorted list", _edit("latin_words.json", _unsort), "not in code-point order"),
    ("one label", _edit("latin_words.json", lambda d: d["ambiguous"].update(zzz=["fr"])),
     "must list at least two labels"),
    ("unknown label", _edit("latin_words.json", lambda d: d["ambiguous"].update(zzz=["fr", "it"])),
     "labels must be among"),
    ("darija not Arabizi",
     _edit("latin_words.json", lambda d: d["ambiguous"].update(zzz=["darija", "fr"])),
     "ambiguous 'zzz' says darija but is not in arabizi_words.json words"),
    ("wrong entity value",
     _edit("social.json", lambda d: d["html_entities"].update({"&lt;": ">"})),
     "maps to '>', but it stands for '<'"),
    ("not an entity", _edit("social.json", lambda d: d["html_entities"].update({"amp": "&"})),
     "is not an HTML character reference"),
    ("not a br tag", _edit("social.json", lambda d: d["line_break_tags"].append("<p>")),
     "'<p>' is not a <br> tag"),
    ("escaped layout", _write_text("arabizi_words.json",
                                   json.dumps(load("arabizi_words.json"), indent=4) + "\n"),
     "layout differs"),
    ("bad JSON", _write_text("social.json", '{\n    "html_entities": {,}\n}\n'),
     "social.json: line 2 column 23"),
]


@pytest.mark.parametrize("fault, apply, message", DOCUMENT_FAULTS,
                         ids=[f[0] for f in DOCUMENT_FAULTS])
def test_document_fault_is_named(docs_dir, fault, apply, message):
    apply(docs_dir)
    result = run("--dir", docs_dir)
    assert result.returncode == 1
    assert message in result.stdout, result.stdout


def test_missing_file_is_named(docs_dir):
    (docs_dir / "social.json").unlink()
    result = run("--dir", docs_dir)
    assert result.returncode == 1
    assert "social.json: cannot be read" in result.stdout


def test_write_restores_order_without_changing_entries(docs_dir):
    doc = load("latin_words.json")
    _unsort(doc)
    (docs_dir / "latin_words.json").write_text(dump(doc), encoding="utf-8")
    result = run("--dir", docs_dir, "--write")
    assert result.returncode == 0, result.stdout
    assert (docs_dir / "latin_words.json").read_text(encoding="utf-8") == \
        (DATA / "latin_words.json").read_text(encoding="utf-8")
