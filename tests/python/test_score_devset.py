"""The development-set scorer (tools/score_devset.py) and the label checker
(tools/devset/prepare.py).

Everything runs on a small corpus written here in the corpus's own format, so
the shared tweets are not needed.
"""

import csv
import importlib.util
import json
import sys
from pathlib import Path

import pytest

import kelvora

REPO_ROOT = Path(__file__).resolve().parents[2]


def _load(name, path):
    found = importlib.util.spec_from_file_location(name, path)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


score = _load("score_devset", REPO_ROOT / "tools" / "score_devset.py")
prepare = score.prepare


def offsets(text):
    return score._token_offsets(text)


# --------------------------------------------------------------------------
# Spans to token indices

PHRASE = "مشيت ل كازا و الرباط البارح"  # tokens 0..5


@pytest.mark.parametrize("start, end, expected", [
    (7, 11, (2, 2)),      # exactly the token كازا
    (8, 10, (2, 2)),      # inside one token: the whole token
    (7, 20, (2, 4)),      # three tokens
    (10, 15, (2, 4)),     # touches the end of one and the start of another
    (11, 12, None),       # only the separator
    (27, 30, None),       # past the text
])
def test_token_span(start, end, expected):
    assert score.token_span(offsets(PHRASE), start, end) == expected


# --------------------------------------------------------------------------
# Entity matching

GOLD = [(7, 11, "LOC"), (14, 20, "LOC")]


@pytest.mark.parametrize("pred, tp, fp, fn", [
    (GOLD, 2, 0, 0),
    ([(8, 10, "LOC"), (14, 20, "LOC")], 2, 0, 0),    # partial span, same token
    ([(7, 20, "LOC")], 0, 1, 2),                     # two entities joined
    ([(7, 11, "LOC"), (7, 11, "LOC")], 1, 1, 1),     # a gold entity matches once
    ([(7, 11, "ORG"), (14, 20, "LOC")], 1, 0, 1),    # wrong type: LOC part
    ([(7, 11, "FACILITY"), (14, 20, "MONEY")], 0, 0, 2),  # types not scored
    ([], 0, 0, 2),
])
def test_entity_counts_for_loc(pred, tp, fp, fn):
    counts = score.entity_counts(offsets(PHRASE), GOLD, pred)
    assert (counts["LOC"]["tp"], counts["LOC"]["fp"], counts["LOC"]["fn"]) \
        == (tp, fp, fn)


def test_wrong_type_is_a_false_positive_of_the_predicted_type():
    counts = score.entity_counts(offsets(PHRASE), GOLD, [(7, 11, "ORG")])
    assert counts["ORG"]["fp"] == 1 and counts["ORG"]["tp"] == 0
    assert counts["LOC"]["fn"] == 2


def test_gold_types_outside_the_four_are_not_scored():
    counts = score.entity_counts(offsets(PHRASE), [(7, 11, "EVENT")], [])
    assert all(not c for c in counts.values())


# --------------------------------------------------------------------------
# Token languages

@pytest.mark.parametrize("gold, pred, expected", [
    ([(0, 4, "darija")], [(0, 4, "darija")], ["darija"]),
    # the larger overlap wins over the first one
    ([(0, 10, "fr")], [(0, 3, "darija"), (3, 10, "fr")], ["fr"]),
    # equal overlaps: the first predicted token
    ([(0, 4, "en")], [(0, 2, "fr"), (2, 4, "en")], ["fr"]),
    # no overlap at all, or an adjacent token only
    ([(5, 9, "es")], [(0, 5, "es"), (9, 12, "es")], ["unknown"]),
    ([(0, 2, "other"), (3, 5, "darija")], [], ["unknown", "unknown"]),
])
def test_token_labels(gold, pred, expected):
    assert [p for _, p in score.token_labels(gold, pred)] == expected


def test_tally_figures():
    tally = score.Tally()
    tally.add({"PERSON": {"tp": 3, "fp": 1, "fn": 2},
               "LOC": {"tp": 1, "fp": 0, "fn": 0}},
              [("darija", "darija"), ("darija", "fr"), ("other", "num"),
               ("other", "punct"), ("fr", "unknown")])
    fig = tally.figures()
    person = fig["entities"]["PERSON"]
    assert (person["precision"], person["recall"]) == (0.75, 0.6)
    assert person["f1"] == pytest.approx(2 * 0.75 * 0.6 / 1.35, abs=1e-4)
    micro = fig["entities"]["micro"]
    assert (micro["tp"], micro["fp"], micro["fn"]) == (4, 1, 2)
    assert fig["entities"]["ORG"]["f1"] == 0.0
    acc = fig["languages"]["accuracy"]
    assert acc["darija"] == {"n": 2, "correct": 1, "accuracy": 0.5}
    # "num" is right for "other"; "punct" is not
    assert acc["other"] == {"n": 2, "correct": 1, "accuracy": 0.5}
    assert acc["en"]["accuracy"] is None
    assert acc["all"] == {"n": 5, "correct": 2, "accuracy": 0.4}
    assert fig["languages"]["confusion"]["other"] == {"num": 1, "punct": 1}


# --------------------------------------------------------------------------
# The fixed module as a system

def _spans_text(text, spans):
    return [text[s["start"]:s["end"]] for s in spans]


def test_fixed_system_on_arabic_script_uses_the_phrase_offsets():
    phrase = "بنكيران ف الرباط 3 دراهم"
    pred = score.fixed_system(phrase)
    assert _spans_text(phrase, pred["tokens"]) \
        == [t["text"] for t in kelvora.tokenize(phrase)]
    assert [t["lang"] for t in pred["tokens"]] \
        == [t["lang"] for t in kelvora.run_codeswitch(phrase)["tokens"]]
    assert _spans_text(phrase, pred["entities"]) \
        == [e["text"] for e in kelvora.run_ner(phrase)["entities"]]


def test_fixed_system_maps_a_transliteration_back_token_by_token():
    phrase = "3afak a khoya"
    cs = kelvora.run_codeswitch(phrase)["tokens"]
    # the transliteration was analysed, so its tokens are not the phrase's
    assert [t["token"] for t in cs] != phrase.split()
    pred = score.fixed_system(phrase)
    assert _spans_text(phrase, pred["tokens"]) == phrase.split()
    assert [t["lang"] for t in pred["tokens"]] == [t["lang"] for t in cs]


def test_fixed_system_places_no_token_when_the_counts_differ():
    # The no-break space is a token of its own, which the transliteration spells as nothing.
    phrase = "wach \u00a0 3ndek ?"
    cs = kelvora.run_codeswitch(phrase)["tokens"]
    assert len(cs) != len(kelvora.tokenize(phrase))
    assert score.fixed_system(phrase)["tokens"] == []


# --------------------------------------------------------------------------
# Whole runs on a corpus written here

TWEETS = ["مشيت ل كازا البارح", "salam 3lik a sahbi", "الله يعاونك"]


@pytest.fixture
def corpus(tmp_path):
    directory = tmp_path / "corpus"
    directory.mkdir()
    for name, rows in (("dev.tsv", TWEETS[:2]), ("test.tsv", TWEETS[2:])):
        with open(directory / name, "w", encoding="utf-8", newline="") as f:
            writer = csv.writer(f, delimiter="\t", quoting=csv.QUOTE_NONE,
                                lineterminator="\n")
            writer.writerow(["tweet", "label"])
            for row in rows:
                writer.writerow([row, "neutral"])
    return directory


def record(ref, tweet, split, entities=()):
    words = [(t["char_offset"], t["char_offset"] + len(t["text"]))
             for t in kelvora.tokenize(tweet) if not t["is_punct"]]
    return {"ref": ref, "sha1": prepare.sha1_12(tweet), "split": split,
            "script": kelvora.detect_script(tweet),
            "entities": [list(e) for e in entities],
            "tokens": [[s, e, "darija"] for s, e in words]}


GOOD = [record("dev.tsv:2", TWEETS[0], "tune", [(7, 11, "LOC")]),
        record("dev.tsv:3", TWEETS[1], "tune"),
        record("test.tsv:2", TWEETS[2], "test")]


def gold_system(records, corpus_dir):
    """A system that answers every record's gold labels."""
    by_text = {}
    for rec in records:
        name, _, line = rec["ref"].partition(":")
        text = prepare.read_corpus_file(corpus_dir / name)[int(line)]
        by_text[text] = rec

    def answer(text):
        rec = by_text[text]
        return {"entities": [{"start": s, "end": e, "entity_type": t}
                             for s, e, t in rec["entities"]],
                "tokens": [{"start": s, "end": e, "lang": lang}
                           for s, e, lang in rec["tokens"]]}
    return answer


def test_evaluate_groups_by_file_split_and_script(corpus):
    records = [("arabic.jsonl", i + 1, r) for i, r in enumerate(GOOD)]
    result = score.evaluate(records, corpus, gold_system(GOOD, corpus))
    groups = result["groups"]
    assert set(groups) == {"arabic.jsonl/tune", "arabic.jsonl/test",
                           "script=arabic/tune", "script=arabizi/tune",
                           "script=arabic/test"}
    assert groups["arabic.jsonl/tune"]["tweets"] == 2
    assert groups["script=arabizi/tune"]["tweets"] == 1
    assert groups["arabic.jsonl/tune"]["entities"]["LOC"]["f1"] == 1.0
    assert groups["arabic.jsonl/tune"]["languages"]["accuracy"]["all"] \
        == {"n": 8, "correct": 8, "accuracy": 1.0}
    assert result["skipped"] == 0


def test_evaluate_skips_changed_and_missing_tweets(corpus):
    changed = dict(GOOD[0], sha1="0" * 12)
    missing = dict(GOOD[1], ref="dev.tsv:40")
    records = [("a.jsonl", 1, changed), ("a.jsonl", 2, missing),
               ("a.jsonl", 3, GOOD[2])]
    warnings = []
    result = score.evaluate(records, corpus, gold_system(GOOD, corpus),
                            warn=warnings.append)
    assert result["skipped"] == 2
    assert len(warnings) == 2
    assert "sha1" in warnings[0] and "not found" in warnings[1]
    assert set(result["groups"]) == {"a.jsonl/test", "script=arabic/test"}


def test_evaluate_rejects_a_malformed_answer(corpus):
    records = [("a.jsonl", 1, GOOD[0])]
    with pytest.raises(ValueError, match="dev.tsv:2"):
        score.evaluate(records, corpus,
                       lambda text: {"entities": [{"start": 0}], "tokens": []})


@pytest.fixture
def devset(tmp_path):
    directory = tmp_path / "devset"
    directory.mkdir()
    with open(directory / "arabic.jsonl", "w", encoding="utf-8") as f:
        for rec in GOOD:
            f.write(json.dumps(rec, ensure_ascii=False) + "\n")
    return directory


def test_main_scores_a_named_callable_as_json(corpus, devset, tmp_path,
                                               monkeypatch, capsys):
    (tmp_path / "blank_system.py").write_text(
        "def run(text):\n    return {'entities': [], 'tokens': []}\n")
    monkeypatch.syspath_prepend(str(tmp_path))
    code = score.main(["--system", "blank_system:run", "--json",
                       "--devset", str(devset), "--corpus", str(corpus)])
    assert code == 0
    out = json.loads(capsys.readouterr().out)
    tune = out["groups"]["arabic.jsonl/tune"]
    assert tune["entities"]["LOC"] == {"tp": 0, "fp": 0, "fn": 1,
                                       "precision": 0.0, "recall": 0.0,
                                       "f1": 0.0}
    assert tune["languages"]["confusion"] == {"darija": {"unknown": 8}}


def test_main_without_the_corpus_warns_and_scores_nothing(devset, tmp_path,
                                                          capsys):
    code = score.main(["--devset", str(devset),
                       "--corpus", str(tmp_path / "absent")])
    captured = capsys.readouterr()
    assert code == 0
    assert captured.out == ""
    assert "not found" in captured.err


@pytest.mark.parametrize("choice", ["nonesuch_module_xyz:run", "json",
                                    "json:nonesuch", "json:__doc__"])
def test_load_system_rejects_a_bad_choice(choice):
    with pytest.raises(SystemExit):
        score.load_system(choice)


# --------------------------------------------------------------------------
# The label checker

def _with(rec, **changes):
    out = json.loads(json.dumps(rec))
    out.update(changes)
    return out


TUNE = GOOD[0]  # tokens: مشيت [0,4] ل [5,6] كازا [7,11] البارح [12,18]


@pytest.mark.parametrize("rec, problem", [
    (_with(TUNE, sha1="abcdef012345"), "sha1"),
    (_with(TUNE, split="test"), "split"),
    (_with(TUNE, script="latin"), "script"),
    (_with(TUNE, tokens=TUNE["tokens"][1:]), "has no language"),
    (_with(TUNE, tokens=TUNE["tokens"] + [TUNE["tokens"][0]]),
     "labelled twice"),
    (_with(TUNE, tokens=[[0, 3, "darija"]] + TUNE["tokens"][1:]),
     "no word token"),
    (_with(TUNE, tokens=[[0, 4, "arabic"]] + TUNE["tokens"][1:]),
     "language"),
    (_with(TUNE, entities=[[8, 11, "LOC"]]), "token boundaries"),
    (_with(TUNE, entities=[[7, 11, "GPE"]]), "type"),
    (_with(TUNE, entities=[[5, 11, "LOC"], [7, 18, "PERSON"]]), "overlaps"),
    (_with(TUNE, ref="dev.tsv:9"), "names no tweet"),
])
def test_check_record_finds_each_fault(corpus, rec, problem):
    problems = prepare.check_record(rec, prepare.load_corpus(corpus))
    assert any(problem in p for p in problems), problems


def test_check_record_accepts_a_sound_record(corpus):
    assert prepare.check_record(TUNE, prepare.load_corpus(corpus)) == []


def test_corpus_reader_keeps_stray_quotes_on_their_line(tmp_path):
    # With quote handling on, the opening quote of line 2 would swallow the
    # following lines into one record and shift every later line number.
    path = tmp_path / "dev.tsv"
    path.write_text('tweet\tlabel\n"wa3r\tpositive\nbzaf"\tnegative\n'
                    'ok\tneutral\n', encoding="utf-8")
    assert prepare.read_corpus_file(path) == {2: '"wa3r', 3: 'bzaf"', 4: "ok"}
