"""The kelvora command on real files: kept members, CSV and TSV input, byte order marks and
CSV output."""

import csv
import io
import json
import subprocess
import sys

import pytest

import kelvora

COMMAND = [sys.executable, "-m", "kelvora_cli"]
BOM = b"\xef\xbb\xbf"


def run(*args, stdin=b""):
    return subprocess.run(COMMAND + [str(arg) for arg in args], input=stdin,
                          capture_output=True, timeout=120)


def json_lines(done):
    return [json.loads(line, object_pairs_hook=list) if line != "null" else None
            for line in done.stdout.decode("utf-8").splitlines()]


def pairs(value):
    """A JSON value as json.loads(..., object_pairs_hook=list) gives it: key order kept."""
    return json.loads(json.dumps(value, ensure_ascii=False), object_pairs_hook=list)


# ---------------------------------------------------------------------------------------------
# --keep: the output object is the kept members in the order asked, then "result"


@pytest.mark.parametrize("records, keep", [
    ([{"id": 1, "text": "salam", "label": "pos"}, {"label": "neg", "text": "خويا", "id": 2}],
     ["id", "label"]),
    ([{"text": "3 دراهم", "meta": {"src": "x", "n": [1, 2.5, None, True]}}], ["meta"]),
    ([{"text": "salam", "id": "٣"}], ["text", "id"]),
])
@pytest.mark.parametrize("jobs", ["1", "2"])
def test_keep_copies_members_before_the_result(records, keep, jobs):
    data = "".join(json.dumps(r, ensure_ascii=False) + "\n" for r in records).encode()
    done = run("ner", "--field", "text", "--keep", ",".join(keep), "--jobs", jobs,
               "--chunk-size", "1", stdin=data)
    assert done.returncode == 0, done.stderr
    assert json_lines(done) == [
        pairs({**{name: r[name] for name in keep}, "result": kelvora.run_ner(r["text"])})
        for r in records]


# ---------------------------------------------------------------------------------------------
# CSV and TSV input


# (file bytes, --csv or --tsv, column, texts of the records in order)
CSV_FILES = [
    (b"id,text\n1,salam\n2,labas\n", "--csv", "text", ["salam", "labas"]),
    (b'text,id\r\n"salam, labas",1\r\n"a ""b"" c",2\r\n', "--csv", "text",
     ["salam, labas", 'a "b" c']),
    (b'id,text\n1,"two\nlines"\n2,"with\r\ncrlf"\n3,last', "--csv", "text",
     ["two\nlines", "with\r\ncrlf", "last"]),
    (BOM + "text\nخويا\n\nbzaf\n".encode(), "--csv", "text", ["خويا", "", "bzaf"]),
    (b"id,text\n1,\n2,x\n", "--csv", "text", ["", "x"]),
    (b'tweet\tlabel\nsalam, "labas"\tpos\n"tab\there"\tneg\n', "--tsv", "tweet",
     ['salam, "labas"', "tab\there"]),
    (BOM + b"a\tb\n1\t2\n", "--tsv", "a", ["1"]),
]


@pytest.mark.parametrize("data, kind, column, texts", CSV_FILES, ids=[
    "plain", "quoted-comma-and-quotes", "line-breaks-in-fields", "bom-one-column-empty-line",
    "empty-field", "tsv-quotes", "tsv-bom"])
@pytest.mark.parametrize("jobs", ["1", "2"])
def test_csv_records_give_one_output_line_each(tmp_path, data, kind, column, texts, jobs):
    path = tmp_path / "input"
    path.write_bytes(data)
    done = run("tokenize", kind, column, "-i", path, "--jobs", jobs, "--chunk-size", "1")
    assert done.returncode == 0, done.stderr
    assert json_lines(done) == [pairs(kelvora.tokenize(text)) for text in texts]


def test_csv_keep_copies_columns_as_strings(tmp_path):
    path = tmp_path / "tweets.csv"
    path.write_bytes('id,text,label\n7,"سيدي محمد, ف الدار البيضاء",pos\n'.encode())
    done = run("script", "--csv", "text", "--keep", "label,id", "-i", path)
    assert done.returncode == 0, done.stderr
    assert json_lines(done) == [[("label", "pos"), ("id", "7"), ("result", "arabic")]]


@pytest.mark.parametrize("data, options", [
    (BOM + "سلام\nsalam\n".encode(), []),
    (BOM + b'{"text": "salam"}\n', ["--field", "text"]),
])
def test_byte_order_mark_at_the_start_is_dropped(data, options):
    done = run("script", *options, stdin=data)
    assert done.returncode == 0, done.stderr
    first = data[len(BOM):].split(b"\n")[0].decode()
    text = json.loads(first)["text"] if options else first
    assert json_lines(done)[0] == kelvora.detect_script(text)


# (input, options, bad record numbers, first line of each bad record, words of the message)
BAD_RECORDS = [
    (b'{"id": 1, "text": "a"}\n{"text": "b"}\n', ["--field", "text", "--keep", "id"], [2], [2],
     "no member 'id' to keep"),
    (b'{"id": 1e999, "text": "a"}\n', ["--field", "text", "--keep", "id"], [1], [1],
     "cannot be written as JSON"),
    (b"id,text\n1,a\n2\n3,c\n", ["--csv", "text"], [2], [3], "1 fields where the header has 2"),
    (b"id,text\n1,a\n2,b,extra\n", ["--csv", "text"], [2], [3], "3 fields"),
    (b'id,text\n1,"a"b\n2,c\n', ["--csv", "text"], [1], [2], "bad CSV record"),
    (b'id,text\n1,a\n2,"never closed\n', ["--csv", "text"], [2], [3], "bad CSV record"),
    (b"id,text\n1,\xff\n2,b\n", ["--csv", "text"], [1], [2], "undecodable byte"),
    (b"id,text\n1,a\n2," + b"x" * 2000 + b"\n3,c\n", ["--csv", "text", "--max-line-bytes", "1K"],
     [2], [3], "record of more than 1024 bytes"),
    (b'id,text\n1,a\n2,"' + b'x ""y""\n' * 200 + b'"\n3,c\n',
     ["--csv", "text", "--max-line-bytes", "1K"], [2], [3], "record of more than 1024 bytes"),
]


@pytest.mark.parametrize("data, options, bad, lines, words", BAD_RECORDS, ids=[
    "missing-kept-member", "kept-infinity", "short-record", "long-record", "text-after-quote",
    "unclosed-quote", "invalid-utf8", "record-too-long", "quoted-record-too-long"])
def test_bad_records_stop_or_are_skipped(tmp_path, data, options, bad, lines, words):
    path = tmp_path / "input"
    path.write_bytes(data)
    stopped = run("script", "-i", path, *options)
    assert stopped.returncode == 1
    assert len(json_lines(stopped)) == bad[0] - 1
    assert f"{path}:{lines[0]}: " in stopped.stderr.decode()
    assert words in stopped.stderr.decode()

    skipped = run("script", "-i", path, "--skip-bad", *options)
    assert skipped.returncode == 1
    out = json_lines(skipped)
    assert [n for n, value in enumerate(out, 1) if value is None] == bad
    for n, line in zip(bad, lines):
        assert f"{path}:{line}: " in skipped.stderr.decode()


@pytest.mark.parametrize("data, options, words", [
    (b"id,body\n1,a\n", ["--csv", "text"], "no column 'text' in the header (columns: id, body)"),
    (b"id,text\n1,a\n", ["--csv", "text", "--keep", "label"], "no column 'label'"),
    (b"text,text\n1,a\n", ["--csv", "text"], "column 'text' appears 2 times"),
    (b"", ["--csv", "text"], "no header line"),
])
def test_header_without_the_columns_stops_before_any_output(tmp_path, data, options, words):
    path = tmp_path / "input.csv"
    path.write_bytes(data)
    done = run("script", "-i", path, "--skip-bad", *options)
    assert done.returncode == 1
    assert done.stdout == b""
    assert words in done.stderr.decode()


# ---------------------------------------------------------------------------------------------
# CSV output


PHRASES = ["سيدي محمد بن علي ف الدار البيضاء", "", "3 دراهم ف الحانوت, salam"]


def cell(value):
    return "" if value is None else value if isinstance(value, str) else \
        json.dumps(value, ensure_ascii=False)


@pytest.mark.parametrize("argv, rows_of", [
    (["analyze"], lambda p: kelvora.analyze(p)),
    (["analyze", "--fields", "lang,token"], lambda p: kelvora.analyze(p, fields=["lang", "token"])),
    (["analyze", "--mode", "compact"], lambda p: kelvora.analyze(p, mode="compact")),
    (["analyze", "--mode", "ner", "--rows", "entities"],
     lambda p: kelvora.analyze(p, mode="ner")["entities"]),
    (["ner", "--labels", "LOC,MONEY", "--rows", "entities"],
     lambda p: kelvora.run_ner(p, labels=["LOC", "MONEY"])["entities"]),
    (["ner"], lambda p: kelvora.run_ner(p)["tokens"]),
    (["codeswitch"], lambda p: kelvora.run_codeswitch(p)["tokens"]),
    (["tokenize"], lambda p: kelvora.tokenize(p)),
    (["lookup"], lambda p: [kelvora.lookup(p)]),
])
@pytest.mark.parametrize("jobs", ["1", "2"])
def test_csv_output_is_one_row_per_token_or_entity(argv, rows_of, jobs):
    done = run(*argv, "--format", "csv", "--jobs", jobs, "--chunk-size", "1", *PHRASES)
    assert done.returncode == 0, done.stderr
    text = done.stdout.decode("utf-8")
    assert text.endswith("\r\n")
    table = list(csv.reader(io.StringIO(text, newline="")))
    header, body = table[0], table[1:]
    expected = [[str(n)] + [cell(row[key]) for key in row]
                for n, phrase in enumerate(PHRASES, 1) for row in rows_of(phrase)]
    assert body == expected
    columns = [list(rows_of(p)[0]) for p in PHRASES if rows_of(p)]
    assert header == ["input"] + columns[0]


def test_csv_output_keeps_columns_and_leaves_skipped_records_out(tmp_path):
    path = tmp_path / "in.csv"
    path.write_bytes('id,text\n1,"salam, labas"\n2\n3,الدار البيضاء\n'.encode())
    done = run("ner", "--csv", "text", "--keep", "id", "--format", "csv", "--rows", "entities",
               "--skip-bad", "-i", path)
    assert done.returncode == 1
    table = list(csv.reader(io.StringIO(done.stdout.decode(), newline="")))
    assert table[0] == ["input", "id", "text", "entity_type", "start", "end", "token_indices",
                        "confidence"]
    expected = [[str(n), str(n)] + [cell(v) for v in e.values()]
                for n, phrase in [(1, "salam, labas"), (3, "الدار البيضاء")]
                for e in kelvora.run_ner(phrase)["entities"]]
    assert expected
    assert table[1:] == expected
    assert f"{path}:3: bad CSV record" in done.stderr.decode()


@pytest.mark.parametrize("argv", [
    ["script", "--format", "csv", "x"],
    ["normalize", "--format", "csv", "x"],
    ["tokenize", "--format", "csv", "--rows", "entities", "x"],
    ["analyze", "--format", "csv", "--rows", "entities", "x"],
    ["ner", "--rows", "entities", "x"],
    ["ner", "--keep", "id", "x"],
    ["ner", "--keep", "id"],
    ["ner", "--field", "text", "--keep", "id,result"],
    ["ner", "--field", "text", "--keep", "id,id"],
    ["tokenize", "--csv", "body", "--keep", "text", "--format", "csv"],
    ["tokenize", "--csv", "body", "--keep", "input", "--format", "csv"],
    ["ner", "--pretty", "--format", "csv", "x"],
    ["ner", "--pretty", "--field", "text", "--keep", "id"],
    ["ner", "--field", "text", "--csv", "text"],
    ["ner", "--csv", "text", "--tsv", "text"],
    ["ner", "--csv", "text", "x"],
    ["ner", "--format", "xml", "x"],
])
def test_usage_errors_exit_2(argv):
    done = run(*argv)
    assert done.returncode == 2
    assert done.stdout == b""
    assert b"usage:" in done.stderr
