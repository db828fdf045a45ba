"""The kelvora command line, run as a separate process the way users run it."""

import json
import os
import subprocess
import sys
from pathlib import Path

import pytest

import kelvora

PHRASES = ["3 دراهم ف الحانوت", "salam, labas? 3afak", "سيدي محمد بن علي ف الدار البيضاء"]


def run(*args, stdin=b"", console_script=False):
    if console_script:
        command = [str(Path(sys.executable).with_name("kelvora"))]
    else:
        command = [sys.executable, "-m", "kelvora_cli"]
    return subprocess.run(command + [str(arg) for arg in args], input=stdin,
                          capture_output=True, timeout=120)


def expected_lines(function, phrases, **options):
    return [json.dumps(function(phrase, **options), ensure_ascii=False) for phrase in phrases]


def output_lines(done):
    return done.stdout.decode("utf-8").splitlines()


@pytest.mark.parametrize("argv, function, options", [
    (["analyze"], kelvora.analyze, {}),
    (["analyze", "--mode", "compact"], kelvora.analyze, {"mode": "compact"}),
    (["analyze", "--mode", "codeswitch"], kelvora.analyze, {"mode": "codeswitch"}),
    (["analyze", "--mode", "ner"], kelvora.analyze, {"mode": "ner"}),
    (["analyze", "--fields", "confidence,token,lang"], kelvora.analyze,
     {"fields": ["confidence", "token", "lang"]}),
    (["ner"], kelvora.run_ner, {}),
    (["ner", "--labels", "PERSON,MONEY"], kelvora.run_ner, {"labels": ["PERSON", "MONEY"]}),
    (["ner", "--disable-temporal", "--disable-ner-triggers"], kelvora.run_ner,
     {"config": {"disable_temporal": True, "disable_ner_triggers": True}}),
    (["ner", "--disable-lexicon", "--disable-morphology", "--disable-semantic"], kelvora.run_ner,
     {"config": {"disable_lexicon": True, "disable_morphology": True, "disable_semantic": True}}),
    (["codeswitch"], kelvora.run_codeswitch, {}),
    (["tokenize"], kelvora.tokenize, {}),
    (["normalize"], kelvora.normalize, {}),
    (["normalize-arabic"], kelvora.normalize_arabic, {}),
    (["translit"], kelvora.arabizi_to_arabic, {}),
    (["script"], kelvora.detect_script, {}),
    (["lookup"], kelvora.lookup, {}),
])
def test_each_subcommand_writes_the_function_result_per_argument(argv, function, options):
    done = run(*argv, *PHRASES)
    assert done.returncode == 0, done.stderr
    assert output_lines(done) == expected_lines(function, PHRASES, **options)
    assert done.stderr == b""


def test_console_script_prints_entities_unescaped():
    phrase = "سيدي محمد بن علي ف الدار البيضاء"
    done = run("ner", phrase, console_script=True)
    assert done.returncode == 0, done.stderr
    assert json.loads(done.stdout) == kelvora.run_ner(phrase)
    assert "\\u" not in done.stdout.decode("utf-8")


# Every way of giving the same inputs, an empty line (an empty phrase) and a CRLF ending
# included, yields the same output.
LINES = ["3 دراهم ف الحانوت", "", "salam, labas", "خويا"]
TEXT_FILE = "\n".join(LINES[:2]).encode() + b"\n" + LINES[2].encode() + b"\r\n" + LINES[3].encode()
JSONL_FILE = "".join(json.dumps({"id": i, "text": t}, ensure_ascii=False) + "\n"
                     for i, t in enumerate(LINES)).encode()


@pytest.mark.parametrize("how", ["stdin", "file", "dash", "jsonl", "jsonl-stdin"])
def test_input_sources_agree(tmp_path, how):
    text_file, jsonl_file = tmp_path / "phrases.txt", tmp_path / "phrases.jsonl"
    text_file.write_bytes(TEXT_FILE)
    jsonl_file.write_bytes(JSONL_FILE)
    done = {
        "stdin": lambda: run("codeswitch", stdin=TEXT_FILE),
        "file": lambda: run("codeswitch", "-i", text_file),
        "dash": lambda: run("codeswitch", "--input", "-", stdin=TEXT_FILE),
        "jsonl": lambda: run("codeswitch", "--field", "text", "-i", jsonl_file),
        "jsonl-stdin": lambda: run("codeswitch", "--field", "text", stdin=JSONL_FILE),
    }[how]()
    assert done.returncode == 0, done.stderr
    assert output_lines(done) == expected_lines(kelvora.run_codeswitch, LINES)


def test_jobs_keep_input_order(tmp_path):
    # Many small chunks over three processes, so that chunks finish out of order.
    words = ["salam", "خويا", "3afak", "bzaf", "الدار البيضاء", "10:30", "ف", "محمد"]
    phrases = [f"{words[i % len(words)]} {i} {words[(i * 7) % len(words)]}" for i in range(400)]
    corpus = tmp_path / "corpus.txt"
    corpus.write_text("\n".join(phrases) + "\n", encoding="utf-8")
    serial = run("analyze", "-i", corpus)
    parallel = run("analyze", "--jobs", "3", "--chunk-size", "7", "-i", corpus)
    assert serial.returncode == parallel.returncode == 0, parallel.stderr
    assert parallel.stdout == serial.stdout
    assert output_lines(parallel) == expected_lines(kelvora.analyze, phrases)


# (input bytes, --field or None, bad line numbers, words the message must contain)
BAD_INPUTS = [
    (b"salam\n\xff\xfe x\nlabas\n", None, [2], ["invalid UTF-8", "0xff"]),
    (b'{"text": "salam"}\n{"body": "x"}\n{"text": "labas"}\n', "text", [2], ["no field 'text'"]),
    (b'{"text": "salam"}\n{"text": \n{"text": "labas"}\n', "text", [2], ["invalid JSON"]),
    (b'{"text": "salam"}\n["x"]\n{"text": 7}\n', "text", [2, 3], ["JSON object", "int"]),
    (b'{"text": "salam"}\n\n{"text": "\\ud800"}\n', "text", [2, 3], ["empty line", "surrogate"]),
]


@pytest.mark.parametrize("data, field, bad, words", BAD_INPUTS, ids=[
    "invalid-utf8", "missing-field", "invalid-json", "not-object-not-string", "empty-surrogate"])
@pytest.mark.parametrize("jobs", ["1", "2"])
def test_bad_lines_stop_or_are_skipped_in_place(tmp_path, data, field, bad, words, jobs):
    path = tmp_path / "input"
    path.write_bytes(data)
    options = ["-i", path, "--jobs", jobs, "--chunk-size", "1"]
    if field:
        options += ["--field", field]
    lines = data.split(b"\n")[:-1]

    stopped = run("script", *options)
    assert stopped.returncode == 1
    assert len(output_lines(stopped)) == bad[0] - 1  # the lines before the first bad one
    assert f"{path}:{bad[0]}:" in stopped.stderr.decode()

    skipped = run("script", "--skip-bad", *options)
    assert skipped.returncode == 1
    out = output_lines(skipped)
    assert len(out) == len(lines)
    assert [n for n, line in enumerate(out, 1) if line == "null"] == bad
    assert all(json.loads(line) in ("latin", "arabic", "mixed", "unknown")
               for n, line in enumerate(out, 1) if n not in bad)
    errors = skipped.stderr.decode()
    for n in bad:
        assert f"{path}:{n}:" in errors
    for word in words:
        assert word in errors


@pytest.mark.parametrize("make", [lambda tmp: tmp / "missing.txt", lambda tmp: tmp])
def test_unreadable_input_exits_1(tmp_path, make):
    path = make(tmp_path)
    done = run("tokenize", "-i", path)
    assert done.returncode == 1
    assert done.stdout == b""
    assert f"cannot read {path}" in done.stderr.decode()


def test_undecodable_argument_is_bad_input():
    done = run("script", "salam", os.fsdecode(b"a\xffb"), "--skip-bad")
    assert done.returncode == 1
    assert output_lines(done) == ['"latin"', "null"]
    assert "argument 2:" in done.stderr.decode()


@pytest.mark.parametrize("argv", [
    ["frobnicate", "x"],
    ["analyze", "--fields", "token,colour", "x"],
    ["analyze", "--mode", "fast", "x"],
    ["analyze", "--mode", "ner", "--fields", "token", "x"],
    ["ner", "--labels", "PERSON,person", "x"],
    ["tokenize", "x", "--input", "file.txt"],
    ["tokenize", "x", "--field", "text"],
    ["tokenize", "--jobs", "-1", "x"],
    ["tokenize", "--chunk-size", "0", "x"],
    [],
])
def test_usage_errors_exit_2(argv):
    done = run(*argv)
    assert done.returncode == 2
    assert done.stdout == b""
    assert b"usage:" in done.stderr


def test_pretty_shows_tables_per_phrase():
    done = run("ner", "--pretty", *PHRASES)
    assert done.returncode == 0, done.stderr
    text = done.stdout.decode("utf-8")
    blocks = text.split("\n\n")
    assert [block.splitlines()[0] for block in blocks if block] == PHRASES
    for phrase, block in zip(PHRASES, blocks):
        result = kelvora.run_ner(phrase)
        header, *rows = block.splitlines()[1:len(result["tokens"]) + 2]
        assert header.split() == ["token", "index", "ner_tag"]
        assert [row.split()[0] for row in rows] == [t["token"] for t in result["tokens"]]
        assert "entities:" in block
        for entity in result["entities"]:
            assert entity["text"] in block


def test_progress_bar_goes_to_stderr_only(tmp_path):
    pytest.importorskip("tqdm")
    corpus = tmp_path / "corpus.txt"
    corpus.write_text("\n".join(PHRASES) + "\n", encoding="utf-8")
    done = run("analyze", "--mode", "compact", "--progress", "-i", corpus)
    assert done.returncode == 0
    assert output_lines(done) == expected_lines(kelvora.analyze, PHRASES, mode="compact")
    assert b"100%" in done.stderr
