"""The kelvora command under hostile input and a hostile environment: signals, a full disk,
a closed pipe, lines too deep, too long or too large to hold."""

import json
import os
import signal
import subprocess
import sys
import threading
import time
from pathlib import Path

import pytest

import kelvora
from kelvora_cli import _cli

COMMAND = [sys.executable, "-m", "kelvora_cli"]
PHRASE = "سيدي محمد بن علي ف الدار البيضاء"


def run(*args, stdin=b"", stdout=subprocess.PIPE):
    return subprocess.run(COMMAND + [str(arg) for arg in args], input=stdin, stdout=stdout,
                          stderr=subprocess.PIPE, timeout=120)


def session_processes(session):
    """Pids of the live processes of a session (zombies have already ended)."""
    found = []
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            stat = (entry / "stat").read_text()
        except OSError:
            continue
        # The command name is in parentheses and may hold spaces; the fields after it are
        # state, ppid, pgrp, session.
        state, _, _, sid = stat[stat.rindex(")") + 2:].split()[:4]
        if int(sid) == session and state != "Z":
            found.append(int(entry.name))
    return found


def wait_until(condition, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.05)
    return condition()


def assert_numbered_results(data):
    """The output of ner on PHRASE 1, PHRASE 2, ...: whole lines, each input once, in order,
    none left out before the last one written."""
    assert data.endswith(b"\n"), data[-200:]
    lines = data.decode("utf-8").splitlines()
    assert lines
    numbers = [json.loads(line)["tokens"][-1]["token"] for line in lines]
    assert numbers == [str(n) for n in range(1, len(lines) + 1)]
    assert json.loads(lines[-1]) == kelvora.run_ner(f"{PHRASE} {len(lines)}")


# ---------------------------------------------------------------------------------------------
# Signals: the workers, the fork server and the resource tracker all end, and what was
# written is whole lines.


@pytest.mark.parametrize("signum, status", [(signal.SIGTERM, 143), (signal.SIGHUP, 129),
                                            (signal.SIGINT, 130)],
                         ids=["SIGTERM", "SIGHUP", "SIGINT"])
@pytest.mark.parametrize("jobs", ["1", "4"])
@pytest.mark.parametrize("feed", ["flood", "trickle"])
def test_signal_stops_every_process_and_keeps_whole_lines(tmp_path, signum, status, jobs, feed):
    out_path, err_path = tmp_path / "out.jsonl", tmp_path / "err.txt"
    read_end, write_end = os.pipe()
    # A session of its own: every process the command starts is found by its session id,
    # and removed by its process group if the test fails. Chunks of one line, so that a
    # trickle of input reaches the workers at once.
    with open(out_path, "wb") as out, open(err_path, "wb") as err:
        proc = subprocess.Popen(COMMAND + ["ner", "--jobs", jobs, "--chunk-size", "1"],
                                stdin=read_end, stdout=out, stderr=err, start_new_session=True)
    os.close(read_end)
    stop_feeding = threading.Event()

    def feed_input():
        # flood: the command is busy analysing and writing when the signal comes;
        # trickle: it waits for input, with finished lines still unwritten in its buffer.
        # The write ends with EPIPE once no process holds the pipe's other end.
        count = 0
        try:
            while not stop_feeding.is_set():
                batch = 2000 if feed == "flood" else 3
                data = "".join(f"{PHRASE} {n}\n" for n in range(count + 1, count + batch + 1))
                count += batch
                view = memoryview(data.encode())
                while view:
                    view = view[os.write(write_end, view):]
                if feed == "trickle":
                    stop_feeding.wait(0.2)
        except BrokenPipeError:
            pass

    feeder = threading.Thread(target=feed_input)
    feeder.start()
    try:
        if feed == "flood":
            assert wait_until(lambda: out_path.stat().st_size > 100_000, 60)
        else:
            time.sleep(2)
        if jobs == "4":
            # The command, the resource tracker, the fork server and its workers.
            assert wait_until(lambda: len(session_processes(proc.pid)) >= 4, 30)
        proc.send_signal(signum)
        assert proc.wait(timeout=60) == status, err_path.read_text()
        assert b"Traceback" not in err_path.read_bytes()
        assert wait_until(lambda: session_processes(proc.pid) == [], 10), \
            session_processes(proc.pid)
    finally:
        stop_feeding.set()
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        proc.wait()
        feeder.join()
        os.close(write_end)
    assert_numbered_results(out_path.read_bytes())


@pytest.mark.parametrize("signals", [1, 2])
def test_signal_during_a_blocked_write(tmp_path, signals):
    # Nobody reads the output, so the command blocks writing into a full pipe. One signal
    # takes effect once the piece being written is out; a second one stops at once.
    path = tmp_path / "phrases.txt"
    path.write_text("".join(f"{PHRASE} {n}\n" for n in range(1, 20001)), encoding="utf-8")
    with open(path, "rb") as stdin:
        proc = subprocess.Popen(COMMAND + ["ner", "-i", "-"], stdin=stdin,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        time.sleep(2)
        proc.send_signal(signal.SIGTERM)
        time.sleep(0.5)
        assert proc.poll() is None  # still writing
        if signals == 2:
            proc.send_signal(signal.SIGTERM)
            assert proc.wait(timeout=10) == 143
        out, err = proc.communicate(timeout=60)
    finally:
        proc.kill()
        proc.wait()
    assert proc.returncode == 143, err
    assert b"Traceback" not in err
    if signals == 1:
        assert_numbered_results(out)
    else:
        # Cut in the middle of a write, so maybe in a line: the lines before it are whole.
        assert_numbered_results(out[:out.rindex(b"\n") + 1])


# ---------------------------------------------------------------------------------------------
# Output that cannot be written


@pytest.fixture
def corpus(tmp_path):
    path = tmp_path / "corpus.txt"
    path.write_text((PHRASE + "\n") * 3000, encoding="utf-8")
    return path


@pytest.mark.parametrize("argv", [
    ["script", "salam"],
    ["ner", "--pretty", PHRASE],
    ["ner", "--jobs", "2", "--chunk-size", "10", "-i", "CORPUS"],
    ["analyze", "-i", "CORPUS"],
    ["script", "--skip-bad", "--field", "text", "-i", "CORPUS"],
    ["--help"],
    ["ner", "--help"],
    ["--version"],
    ["tokenize", "--format", "csv", "-i", "CORPUS"],
    ["ner", "--format", "csv", "--rows", "entities", "--jobs", "2", "-i", "CORPUS"],
], ids=["json", "pretty", "jobs", "large", "skipped-lines", "help", "subcommand-help",
        "version", "csv", "csv-jobs"])
def test_full_disk_is_one_message_and_status_74(corpus, argv):
    argv = [str(corpus) if arg == "CORPUS" else arg for arg in argv]
    with open("/dev/full", "wb") as full:
        done = run(*argv, stdout=full)
    assert done.returncode == 74, done.stderr
    messages = done.stderr.decode().splitlines()
    assert messages[-1] == "kelvora: cannot write output: No space left on device"
    assert not [m for m in messages if "cannot write" not in m and "skipped" not in m]


@pytest.mark.parametrize("argv", [
    ["tokenize", "-i", "CORPUS"],
    ["ner", "--jobs", "3", "--chunk-size", "5", "-i", "CORPUS"],
    ["ner", "--pretty", "-i", "CORPUS"],
])
def test_closed_pipe_ends_quietly_with_141(corpus, argv):
    argv = [str(corpus) if arg == "CORPUS" else arg for arg in argv]
    proc = subprocess.Popen(COMMAND + argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    first = proc.stdout.readline()
    proc.stdout.close()
    stderr = proc.communicate(timeout=60)[1]
    assert first.strip()
    assert proc.returncode == 141
    assert stderr == b""


# ---------------------------------------------------------------------------------------------
# Lines the JSON reader cannot take, and lines too long to hold


DEEP = b"[" * 100_000
HUGE_NUMBER = b'{"id": ' + b"1" * 4301 + b', "text": "salam"}'


@pytest.mark.parametrize("bad, words", [
    (DEEP, "nested too deeply"),
    (b'{"text": ' + b"[" * 100_000 + b"]" * 100_000 + b"}", "nested too deeply"),
    (HUGE_NUMBER, "4300 digits"),
], ids=["unclosed", "closed", "long-integer"])
@pytest.mark.parametrize("jobs", ["1", "2"])
def test_json_the_reader_refuses_is_a_bad_line(bad, words, jobs):
    data = b'{"text": "salam"}\n' + bad + '\n{"text": "خويا"}\n'.encode()
    options = ["script", "--field", "text", "--jobs", jobs]
    stopped = run(*options, stdin=data)
    assert stopped.returncode == 1
    assert stopped.stdout == b'"latin"\n'
    first, second = stopped.stderr.decode().splitlines()
    assert first.startswith("kelvora: <stdin>:2: invalid JSON: ")
    assert words in first
    assert second == "kelvora: stopped; use --skip-bad to go on past bad lines"

    skipped = run(*options, "--skip-bad", stdin=data)
    assert skipped.returncode == 1
    assert skipped.stdout == b'"latin"\nnull\n"arabic"\n'
    assert b"Traceback" not in skipped.stderr


def run_measured(argv, stdin_path, tmp_path):
    """Runs the command; returns its exit status, output, messages and peak resident memory
    in KiB, as the kernel reports it for this one child."""
    out_path, err_path = tmp_path / "measured.out", tmp_path / "measured.err"
    with open(stdin_path, "rb") as stdin, open(out_path, "wb") as out, \
            open(err_path, "wb") as err:
        proc = subprocess.Popen(COMMAND + argv, stdin=stdin, stdout=out, stderr=err)
    _, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = os.waitstatus_to_exitcode(status)
    return proc.returncode, out_path.read_bytes(), err_path.read_bytes(), usage.ru_maxrss


@pytest.mark.parametrize("limit, line_bytes, refused", [
    ("1000", 1000, False),
    ("1000", 1001, True),
    ("1K", 1024, False),
    ("1K", 1025, True),
    ("64K", 200_000, True),
], ids=["at-limit", "over-limit", "suffix-at-limit", "suffix-over-limit", "far-over"])
@pytest.mark.parametrize("ending", [b"\n", b"\r\n", b""], ids=["lf", "crlf", "last-line"])
def test_line_longer_than_the_limit_is_a_bad_line(tmp_path, limit, line_bytes, refused, ending):
    long_line = b"x" * line_bytes
    data = b"salam\n" + long_line + b"\n" + "خويا".encode() + ending
    if ending == b"":
        data = b"salam\n" + "خويا".encode() + b"\n" + long_line
    where = 3 if ending == b"" else 2
    path = tmp_path / "input.txt"
    path.write_bytes(data)
    # Two processes and chunks of two lines: a refused line also travels through the pool.
    options = ["script", "--max-line-bytes", limit, "--jobs", "2", "--chunk-size", "2",
               "-i", path]
    skipped = run(*options, "--skip-bad")
    out = skipped.stdout.decode().splitlines()
    assert len(out) == 3
    assert (out[where - 1] == "null") == refused
    if refused:
        assert skipped.returncode == 1
        assert f"{path}:{where}: line of more than" in skipped.stderr.decode()
        assert "--max-line-bytes" in skipped.stderr.decode()
        stopped = run(*options)
        assert stopped.returncode == 1
        assert len(stopped.stdout.decode().splitlines()) == where - 1
    else:
        assert skipped.returncode == 0, skipped.stderr
        assert out[where - 1] == '"latin"'


def test_refused_line_is_never_held_whole(tmp_path):
    # 256 MB on one line; reading it whole would take at least that much memory.
    path = tmp_path / "long.txt"
    with open(path, "wb") as f:
        f.write(b"salam\n")
        for _ in range(256):
            f.write(b"x" * (1 << 20))
        f.write("\nخويا\n".encode())
    status, out, err, peak_kib = run_measured(
        ["script", "--skip-bad", "--max-line-bytes", "1M"], path, tmp_path)
    assert status == 1, err
    assert out == b'"latin"\nnull\n"arabic"\n'
    assert b":2: line of more than 1048576 bytes" in err
    assert peak_kib < 128 * 1024


# ---------------------------------------------------------------------------------------------
# The input in flight between reading and writing


def items(sizes):
    return [_cli.Item(f"x:{n}", "x" * size, None, size) for n, size in enumerate(sizes, 1)]


@pytest.mark.parametrize("sizes, chunk_size, chunk_bytes", [
    ([10] * 100, 7, 1000),
    ([400] * 30, 100, 1000),
    ([5000, 10, 10, 5000, 10], 3, 1000),
    ([1] * 5, 1, 1),
])
def test_chunks_end_at_a_count_or_a_size(sizes, chunk_size, chunk_bytes):
    chunks = list(_cli._chunks(items(sizes), chunk_size, chunk_bytes))
    assert [item for chunk in chunks for item in chunk] == items(sizes)
    for chunk in chunks:
        assert len(chunk) <= chunk_size
        # Only the last item of a chunk may take it to the byte bound.
        assert sum(item.size for item in chunk[:-1]) < chunk_bytes


class RecordingPool:
    """Stands in for the process pool: records the chunks and bytes in flight (submitted,
    results not yet taken) at each submission."""

    def __init__(self):
        self.in_flight = []
        self.at_submission = []

    def submit(self, chunk):
        pool = self

        class Done:
            size = sum(item.size for item in chunk)

            def result(self):
                pool.in_flight.remove(self)
                return [f"{item.where}\n".encode() for item in chunk]

            def cancel(self):
                return False

        future = Done()
        self.in_flight.append(future)
        self.at_submission.append((len(self.in_flight),
                                   sum(f.size for f in self.in_flight)))
        return future


@pytest.mark.parametrize("sizes, max_chunks, max_bytes", [
    ([10] * 50, 4, 10_000),
    ([3000] * 20, 8, 10_000),
    ([50_000, 10, 10, 50_000, 10], 8, 10_000),
    ([9000, 9000, 9000], 2, 10_000),
])
def test_work_in_flight_is_bounded_by_chunks_and_bytes(sizes, max_chunks, max_bytes):
    pool = RecordingPool()
    chunks = [[item] for item in items(sizes)]
    out = list(_cli._in_order(chunks, pool.submit, max_chunks, max_bytes))
    assert [item for item, _ in out] == items(sizes)
    assert [rendered for _, rendered in out] == [f"x:{n}\n".encode()
                                                 for n in range(1, len(sizes) + 1)]
    assert pool.in_flight == []
    for count, held in pool.at_submission:
        assert count <= max_chunks
        # A chunk larger than the bound goes alone.
        assert held <= max_bytes or count == 1, pool.at_submission
