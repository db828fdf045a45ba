"""The ``kelvora`` command: one subcommand per function of the module, JSON Lines or CSV out.

Reading, validation and the order of the output stay in the main process; only the analysis
and the rendering of each result run in worker processes when ``--jobs`` asks for them.

What the command holds in memory is bounded: a line is read in bounded pieces and refused
when it is longer than ``--max-line-bytes``, and the input in flight between reading and
writing is bounded by a number of chunks and by a number of bytes.
"""

from __future__ import annotations

import argparse
import collections
import concurrent.futures
import csv
import dataclasses
import io
import json
import multiprocessing
import os
import signal
import stat
import sys
from collections.abc import Callable, Generator, Iterable, Iterator
from contextlib import contextmanager
from dataclasses import dataclass
from typing import Any, BinaryIO, NamedTuple

import kelvora

from . import _pretty

# Exit statuses: 2 is what argparse uses for usage errors, 74 is EX_IOERR of sysexits.h, and
# 128 + N is what a shell reports for a process ended by signal N.
EXIT_OK = 0
EXIT_BAD_INPUT = 1
EXIT_USAGE = 2
EXIT_CANNOT_WRITE = 74
EXIT_BROKEN_PIPE = 128 + signal.SIGPIPE
STOP_SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)  # 130, 143, 129

DEFAULT_MAX_LINE_BYTES = 10 * 1024 * 1024
# A chunk for the workers ends after --chunk-size inputs or once it holds this many bytes of
# input, whichever comes first; at most 2 * jobs chunks and 2 * jobs * CHUNK_BYTES bytes of
# input are in flight (or one chunk alone, when a single line is larger than that).
CHUNK_BYTES = 1024 * 1024
# Output is written in pieces of about this size (at once, line by line, on a terminal).
OUTPUT_BUFFER_BYTES = 64 * 1024
READ_PIECE_BYTES = 64 * 1024
# When the run stops early, chunks that are being analysed get this long to finish before
# their workers are terminated.
STOP_GRACE_SECONDS = 2.0
# Set when stopping the workers left the executor in a state that could block the
# interpreter's exit.
_HARD_EXIT = False

# subcommand -> (function of the module, name of the thing one input line holds, help)
COMMANDS: dict[str, tuple[str, str, str]] = {
    "analyze": ("analyze", "PHRASE", "analyse every token of each phrase"),
    "ner": ("run_ner", "PHRASE", "named entities and numeric and temporal expressions"),
    "codeswitch": ("run_codeswitch", "PHRASE", "language of every token, spans and percentages"),
    "tokenize": ("tokenize", "TEXT", "tokens with offsets and a punctuation flag"),
    "normalize": ("normalize", "TEXT", "script and the matching preparation of each text"),
    "normalize-arabic": ("normalize_arabic", "TEXT", "Arabic spelling brought to one form"),
    "translit": ("arabizi_to_arabic", "TEXT", "Arabizi rewritten in Arabic script"),
    "script": ("detect_script", "TEXT", "arabic, latin, mixed or unknown"),
    "lookup": ("lookup", "WORD", "senses of one word in the built-in lexicon"),
    "report": ("report", "PHRASE", "a page of charts of a corpus: languages, entities and the "
                                   "words that no lexicon knows (--html FILE)"),
}
# Subcommands that can draw a page of their results (--html FILE) instead of writing them.
PAGE_COMMANDS = ("ner", "codeswitch")

MODES = ("full", "compact", "codeswitch", "ner")
FIELDS = ("token", "index", "char_offset", "entries", "stem", "semantic", "confidence",
          "lang", "latin", "category")
ENTITY_TYPES = ("PERSON", "LOC", "ORG", "FACILITY", "EVENT", "MISC", "URL", "TIME", "DATE",
                "MONEY", "PHONE", "EMAIL", "MEASURE", "DECIMAL", "ORDINAL", "PERCENT",
                "ADDRESS", "CARDINAL", "FRACTION")
NER_SWITCHES = ("disable_lexicon", "disable_morphology", "disable_semantic", "disable_temporal",
                "disable_ner_triggers")

# A skipped line keeps its place in the output, so that output line N still belongs to input
# line N.
SKIPPED_JSON = b"null\n"


# Output formats, and what a row of --format csv stands for.
FORMATS = ("json", "csv")
ROWS = ("tokens", "entities")
# Columns of an entity row; a token row's columns come from the function itself (see
# _token_columns), since they depend on the mode and on --fields.
ENTITY_COLUMNS = ("text", "entity_type", "start", "end", "token_indices", "confidence")
# Subcommands whose results hold tokens, and those whose results hold entities (ner always,
# analyze in mode ner). lookup's one token analysis is one row.
TOKEN_COMMANDS = ("analyze", "ner", "codeswitch", "tokenize", "lookup")
# The first column of every CSV row: the number of the input (argument, line or record) the
# row belongs to, counting from 1.
INPUT_COLUMN = "input"
RESULT_MEMBER = "result"
BYTE_ORDER_MARK = b"\xef\xbb\xbf"


@dataclass(frozen=True)
class Job:
    """What to do with every phrase; sent to the worker processes with each chunk."""

    function: str
    options: tuple[tuple[str, Any], ...]
    pretty: bool
    format: str = "json"
    rows: str = "tokens"
    columns: tuple[str, ...] = ()  # of a CSV row, after the input number and the kept ones
    keep: bool = False  # JSON output is an object: the kept members, then "result"
    # The companion pipeline instead of the module: (lexicon documents, name documents,
    # replace_lexicon), each document as (name, text), so that workers need no files.
    pipeline: tuple[tuple[tuple[str, str], ...], tuple[tuple[str, str], ...], bool] | None = None


class Kept(NamedTuple):
    """One member (JSON Lines) or column (CSV, TSV) of the input copied to the output."""

    name: str
    json: str  # the value as JSON text
    cell: str  # the value as a CSV cell: a string as it is, anything else as JSON


class Item(NamedTuple):
    """One unit of input: a phrase, or the reason why the line could not be read."""

    where: str  # "FILE:LINE", "<stdin>:LINE" or "argument N", for messages
    text: str | None
    error: str | None
    size: int  # bytes of input it came from, for the progress bar and the bytes in flight
    number: int = 0  # counts the inputs from 1: argument, line or CSV record
    kept: tuple[Kept, ...] = ()


class BadInput(Exception):
    """Input that cannot be processed at all (an unreadable file)."""


class CannotWrite(Exception):
    """Output that cannot be written, for any reason but a reader that went away."""


class Stopped(BaseException):
    """SIGINT, SIGTERM or SIGHUP arrived; raised in the main process between output writes."""

    def __init__(self, signum: int) -> None:
        super().__init__(signum)
        self.signum = signum


def _result_rows(job: Job, result: Any) -> list[dict[str, Any]]:
    if job.rows == "entities":
        return result["entities"]  # type: ignore[no-any-return]
    if isinstance(result, list):
        return result
    return result["tokens"] if "tokens" in result else [result]


def _cell(value: Any) -> str:
    # Empty for None, JSON for numbers, booleans, lists and dicts: what pandas.read_csv and
    # json.loads read back.
    if value is None:
        return ""
    if isinstance(value, str):
        return value
    return json.dumps(value, ensure_ascii=False)


def _csv_text(rows: Iterable[Iterable[str]]) -> str:
    # RFC 4180: CRLF after every record, fields with a comma, quote or line break quoted.
    buffer = io.StringIO()
    csv.writer(buffer, lineterminator="\r\n").writerows(rows)
    return buffer.getvalue()


def _csv_output_header(job: Job, kept_names: Iterable[str]) -> bytes:
    return _csv_text([[INPUT_COLUMN, *kept_names, *job.columns]]).encode("utf-8")


def _render(job: Job, item: Item, result: Any) -> bytes:
    assert item.text is not None
    if job.pretty:
        return _pretty.render(item.text, result).encode("utf-8")
    if job.format == "csv":
        prefix = [str(item.number), *(kept.cell for kept in item.kept)]
        return _csv_text([prefix + [_cell(row.get(column)) for column in job.columns]
                          for row in _result_rows(job, result)]).encode("utf-8")
    rendered = json.dumps(result, ensure_ascii=False)
    if job.keep:
        members = "".join(f"{json.dumps(kept.name, ensure_ascii=False)}: {kept.json}, "
                          for kept in item.kept)
        rendered = f'{{{members}"{RESULT_MEMBER}": {rendered}}}'
    return (rendered + "\n").encode("utf-8")


# Subcommands whose function the companion pipeline has as a method of the same name.
PIPELINE_COMMANDS = ("analyze", "ner", "codeswitch", "tokenize", "lookup", "report")
_PIPELINES: dict[Any, Any] = {}  # one pipeline per process and set of documents


def _function(job: Job) -> Callable[..., Any]:
    """The module's function, or the method of the job's pipeline, built once per process."""
    if job.pipeline is None:
        return getattr(kelvora, job.function)  # type: ignore[no-any-return]
    pipeline = _PIPELINES.get(job.pipeline)
    if pipeline is None:
        from kelvora_pipeline import Pipeline
        pipeline = _PIPELINES[job.pipeline] = Pipeline._from_documents(*job.pipeline)
    if job.function == "report":
        from . import _report
        return lambda text: _report.phrase_summary(pipeline, text)
    return getattr(pipeline, job.function)  # type: ignore[no-any-return]


def _process_chunk(job: Job, chunk: list[Item]) -> list[bytes | None]:
    """Analyses and renders a chunk; None stands for an unreadable item. Runs in workers."""
    function = _function(job)
    options = dict(job.options)
    out: list[bytes | None] = []
    for item in chunk:
        if item.text is None:
            out.append(None)
        else:
            out.append(_render(job, item, function(item.text, **options)))
    return out


def _token_columns(job: Job) -> tuple[str, ...]:
    """The keys of a token of this function and these options, as the module gives them."""
    function = _function(job)
    rows = _result_rows(job, function("x", **dict(job.options)))
    return tuple(rows[0]) if rows else ()


def _start_worker() -> None:
    # Ctrl-C reaches the whole process group; the main process alone decides what happens,
    # and stops the workers itself.
    signal.signal(signal.SIGINT, signal.SIG_IGN)


# ---------------------------------------------------------------------------------------------
# Stopping on a signal, and output that is cut only between lines


class _Stop:
    """Turns SIGINT, SIGTERM and SIGHUP into ``Stopped`` in the main process.

    While a piece of output is being written, the first signal is only noted and raised once
    the piece is out, so the output ends with a whole line; any later signal stops at once
    (a reader that no longer reads must not keep the command alive). While the workers are
    being stopped, signals are noted and raised afterwards.
    """

    def __init__(self) -> None:
        self.deferring = False
        self.shielding = False
        self.stopping = False
        self.noted: int | None = None
        self.previous: dict[int, Any] = {}

    def install(self) -> None:
        for signum in STOP_SIGNALS:
            try:
                self.previous[signum] = signal.signal(signum, self._handle)
            except ValueError:  # main() called outside the main thread: signals stay as they are
                return

    def uninstall(self) -> None:
        for signum, handler in self.previous.items():
            signal.signal(signum, handler)
        self.previous.clear()
        self.stopping = False
        self.noted = None

    def _handle(self, signum: int, frame: Any) -> None:
        if self.shielding or (self.deferring and not self.stopping and self.noted is None):
            if self.noted is None:
                self.noted = signum
            return
        self.stopping = True
        raise Stopped(signum)

    def _raise_noted(self) -> None:
        if self.noted is not None and not self.stopping and not self.deferring:
            self.stopping = True
            raise Stopped(self.noted)

    @contextmanager
    def deferred(self) -> Iterator[None]:
        outer = self.deferring
        self.deferring = True
        try:
            yield
        finally:
            self.deferring = outer
        self._raise_noted()

    @contextmanager
    def shielded(self) -> Iterator[None]:
        outer = self.shielding
        self.shielding = True
        try:
            yield
        finally:
            self.shielding = outer
        if not outer:
            self._raise_noted()


STOP = _Stop()


class _Output:
    """Standard output written by whole lines: what is written is always a sequence of
    complete records, whatever interrupts the command."""

    def __init__(self) -> None:
        self.fd = sys.stdout.fileno()
        self.line_buffered = os.isatty(self.fd)
        self.pending = bytearray()
        self.torn = False  # a forced stop left part of a record written

    def write(self, data: bytes) -> None:
        if len(self.pending) + len(data) > OUTPUT_BUFFER_BYTES and self.pending:
            self.flush()
        if len(data) > OUTPUT_BUFFER_BYTES:
            self._write_all(data)  # a large record goes out without a copy
        else:
            self.pending += data
        if self.line_buffered:
            self.flush()

    def flush(self) -> None:
        if self.pending and not self.torn:
            # Taken out first: a signal noted during the write is raised at its end, and
            # what was written must not be written again.
            pending, self.pending = self.pending, bytearray()
            self._write_all(pending)

    def _write_all(self, data: bytes | bytearray) -> None:
        with STOP.deferred():
            with memoryview(data) as view:
                written = 0
                try:
                    while written < len(view):
                        written += os.write(self.fd, view[written:])
                except Stopped:
                    self.torn = written > 0
                    raise
                except BrokenPipeError:
                    raise
                except OSError as exc:
                    raise CannotWrite(exc.strerror or str(exc)) from exc


def _flush_stdout() -> None:
    """Flushes what argparse or print() left in sys.stdout, with the same error handling."""
    try:
        sys.stdout.flush()
    except BrokenPipeError:
        raise
    except OSError as exc:
        raise CannotWrite(exc.strerror or str(exc)) from exc


def _message(text: str) -> None:
    _message_raw(f"kelvora: {text}\n")


def _message_raw(text: str) -> None:
    # A message that cannot be written is lost; the exit status still tells what happened.
    try:
        sys.stderr.write(text)
        sys.stderr.flush()
    except OSError:
        pass


# ---------------------------------------------------------------------------------------------
# Input


def _check_text(text: str) -> str | None:
    # Text made from invalid bytes (argv decoding) or from JSON escapes of lone surrogates
    # cannot be handed to the module, which takes UTF-8.
    try:
        text.encode("utf-8")
    except UnicodeEncodeError as exc:
        return f"holds an undecodable byte or unpaired surrogate at character {exc.start + 1}"
    return None


def _argument_items(texts: list[str]) -> Iterator[Item]:
    for number, text in enumerate(texts, 1):
        error = _check_text(text)
        if error:
            yield Item(f"argument {number}", None, error, 0, number)
        else:
            yield Item(f"argument {number}", text, None, len(text), number)


def _parse_json(text: str) -> tuple[Any, str | None]:
    try:
        return json.loads(text), None
    except json.JSONDecodeError as exc:
        return None, f"invalid JSON: {exc.msg} at column {exc.colno}"
    except RecursionError:
        return None, "invalid JSON: nested too deeply"
    except ValueError as exc:
        # An integer longer than the interpreter converts (sys.get_int_max_str_digits()).
        reason = str(exc).split(";")[0]
        return None, f"invalid JSON: {reason[:1].lower()}{reason[1:]}"


def _kept_members(record: dict[str, Any],
                  keep: list[str]) -> tuple[tuple[Kept, ...], str | None]:
    kept = []
    for name in keep:
        if name not in record:
            return (), f"no member {name!r} to keep"
        value = record[name]
        try:
            text = json.dumps(value, ensure_ascii=False, allow_nan=False)
        except (ValueError, RecursionError) as exc:
            return (), f"member {name!r} cannot be written as JSON: {exc}"
        error = _check_text(text)
        if error:
            return (), f"member {name!r} {error}"
        kept.append(Kept(name, text, value if isinstance(value, str) else text))
    return tuple(kept), None


Decoded = tuple[str | None, str | None, tuple[Kept, ...]]  # text, error, kept members


def _decode_line(raw: bytes, field: str | None, keep: list[str]) -> Decoded:
    line = raw[:-1] if raw.endswith(b"\n") else raw
    if line.endswith(b"\r"):
        line = line[:-1]
    try:
        text = line.decode("utf-8")
    except UnicodeDecodeError as exc:
        byte = line[exc.start]
        return None, f"invalid UTF-8: byte 0x{byte:02x} at byte {exc.start + 1} of the line", ()
    if field is None:
        return text, None, ()
    if not text.strip():
        return None, "empty line where a JSON object was expected", ()
    record, error = _parse_json(text)
    if error:
        return None, error, ()
    if not isinstance(record, dict):
        return None, f"expected a JSON object, found {type(record).__name__}", ()
    if field not in record:
        return None, f"no field {field!r}", ()
    value = record[field]
    if not isinstance(value, str):
        return None, f"field {field!r} is {type(value).__name__}, not a string", ()
    error = _check_text(value)
    if error:
        return None, f"field {field!r} {error}", ()
    kept, error = _kept_members(record, keep)
    if error:
        return None, error, ()
    return value, None, kept


def _raw_lines(stream: BinaryIO, max_bytes: int) -> Iterator[tuple[bytes | None, int]]:
    """Yields each line with its length in bytes; None for a line longer than max_bytes (not
    counting its "\n" or "\r\n" ending), which is read past in bounded pieces and never held
    whole. A UTF-8 byte order mark at the start is dropped. The stream must offer peek() (a
    buffered reader)."""
    peek: Callable[[int], bytes] = stream.peek  # type: ignore[attr-defined]
    first = True
    while True:
        raw = stream.readline(max_bytes + 1)
        if first:
            first = False
            if raw.startswith(BYTE_ORDER_MARK):
                raw = raw[len(BYTE_ORDER_MARK):]
                if not raw.endswith(b"\n"):  # the mark does not count against the bound
                    raw += stream.readline(len(BYTE_ORDER_MARK))
        if not raw:
            return
        if len(raw) <= max_bytes or raw.endswith(b"\n"):
            yield raw, len(raw)
            continue
        if raw.endswith(b"\r") and peek(1).startswith(b"\n"):
            raw += stream.read(1)
            yield raw, len(raw)
            continue
        size = len(raw)
        del raw
        while True:
            piece = stream.readline(READ_PIECE_BYTES)
            size += len(piece)
            if not piece or piece.endswith(b"\n"):
                break
        yield None, size


def _line_items(stream: BinaryIO, name: str, field: str | None, keep: list[str],
                max_line_bytes: int) -> Iterator[Item]:
    number = 0
    try:
        for raw, size in _raw_lines(stream, max_line_bytes):
            number += 1
            where = f"{name}:{number}"
            if raw is None:
                yield Item(where, None, f"line of more than {max_line_bytes} bytes "
                           "(--max-line-bytes)", size, number)
                continue
            text, error, kept = _decode_line(raw, field, keep)
            yield Item(where, text, error, size, number, kept)
    except OSError as exc:
        raise BadInput(f"cannot read {name} after line {number}: {exc.strerror or exc}") from exc


class _RecordTooLong(Exception):
    pass


class _CsvLines:
    """The lines of a CSV or TSV file for csv.reader, counted, each decoded on its own (an
    invalid byte becomes a lone surrogate, reported with the field that holds it), and with a
    bound on the bytes of one record, which may span lines.

    A record that grows past the bound is read past up to the end of the line on which its
    quotes balance, so that reading goes on with the next record (in RFC 4180 quotes come
    in pairs; a quote inside an unquoted field can still mislead this).
    """

    def __init__(self, stream: BinaryIO, max_bytes: int) -> None:
        self.raw = _raw_lines(stream, max_bytes)
        self.max_bytes = max_bytes
        self.line = 0
        self.record_bytes = 0
        self.quotes = 0

    def start_record(self) -> None:
        self.record_bytes = 0
        self.quotes = 0

    def __iter__(self) -> _CsvLines:
        return self

    def __next__(self) -> str:
        raw, size = next(self.raw)
        self.line += 1
        self.record_bytes += size
        self.quotes += raw.count(b'"') if raw is not None else 0
        if raw is None or self.record_bytes > self.max_bytes:
            while self.quotes % 2:
                raw, size = next(self.raw, (b"", 0))
                if not size:
                    break
                self.line += 1
                self.record_bytes += size
                self.quotes += raw.count(b'"') if raw is not None else 0
            raise _RecordTooLong(f"record of more than {self.max_bytes} bytes "
                                 "(--max-line-bytes)")
        return raw.decode("utf-8", "surrogateescape")


def _csv_header(lines: _CsvLines, reader: Iterator[list[str]], name: str, column: str,
                keep: list[str]) -> tuple[list[int], int]:
    """Reads the header line; returns the indexes of the text column and the kept ones, and
    the number of columns."""
    try:
        header = next(reader)
    except StopIteration:
        raise BadInput(f"{name}: no header line") from None
    except (csv.Error, _RecordTooLong) as exc:
        raise BadInput(f"{name}:1: unreadable header line: {exc}") from None
    indexes = []
    for wanted in [column, *keep]:
        found = [i for i, title in enumerate(header) if title == wanted]
        if not found:
            raise BadInput(f"{name}:1: no column {wanted!r} in the header (columns: "
                           f"{', '.join(header)})")
        if len(found) > 1:
            raise BadInput(f"{name}:1: column {wanted!r} appears {len(found)} times in the "
                           "header")
        indexes.append(found[0])
    return indexes, len(header)


def _csv_fields(record: list[str], indexes: list[int], width: int, column: str,
                keep: list[str]) -> Decoded:
    if not record and width == 1:
        record = [""]  # csv.reader gives [] for an empty line: one empty field
    if len(record) != width:
        return None, f"bad CSV record: {len(record)} fields where the header has {width}", ()
    text = record[indexes[0]]
    error = _check_text(text)
    if error:
        return None, f"column {column!r} {error}", ()
    kept = []
    for name, index in zip(keep, indexes[1:]):
        value = record[index]
        error = _check_text(value)
        if error:
            return None, f"column {name!r} {error}", ()
        kept.append(Kept(name, json.dumps(value, ensure_ascii=False), value))
    return text, None, tuple(kept)


def _csv_items(stream: BinaryIO, name: str, column: str, keep: list[str], delimiter: str,
               max_bytes: int) -> Iterator[Item]:
    """One item per record after the header line; a record may span lines (RFC 4180). The
    header is read at once, so that a file without the columns fails before any output."""
    # The bound on one record is ours; the csv module's own field bound must not be lower.
    csv.field_size_limit(max(max_bytes, csv.field_size_limit()))
    lines = _CsvLines(stream, max_bytes)
    reader = csv.reader(lines, delimiter=delimiter, strict=True)
    try:
        indexes, width = _csv_header(lines, reader, name, column, keep)
    except OSError as exc:
        raise BadInput(f"cannot read {name}: {exc.strerror or exc}") from exc
    return _csv_records(lines, reader, name, indexes, width, column, keep)


def _csv_records(lines: _CsvLines, reader: Iterator[list[str]], name: str, indexes: list[int],
                 width: int, column: str, keep: list[str]) -> Iterator[Item]:
    number = 0
    try:
        while True:
            first_line = lines.line + 1
            lines.start_record()
            record: list[str] | None
            error: str | None = None
            try:
                record = next(reader)
            except StopIteration:
                return
            except _RecordTooLong as exc:
                record, error = None, str(exc)
            except csv.Error as exc:
                record, error = None, f"bad CSV record: {exc}"
            number += 1
            where = f"{name}:{first_line}"
            if record is not None:
                text, error, kept = _csv_fields(record, indexes, width, column, keep)
                if error is None:
                    yield Item(where, text, None, lines.record_bytes, number, kept)
                    continue
            yield Item(where, None, error, lines.record_bytes, number)
    except OSError as exc:
        raise BadInput(f"cannot read {name} after line {lines.line}: "
                       f"{exc.strerror or exc}") from exc


def _open_input(path: str) -> tuple[BinaryIO, str, int | None]:
    """Returns the stream, its name for messages and its size when it is a regular file."""
    if path == "-":
        stream, name = sys.stdin.buffer, "<stdin>"
    else:
        try:
            stream = open(path, "rb")  # noqa: SIM115 - closed by the caller
        except OSError as exc:
            raise BadInput(f"cannot read {path}: {exc.strerror or exc}") from exc
        name = path
    try:
        info = os.fstat(stream.fileno())
        size = info.st_size if stat.S_ISREG(info.st_mode) else None
    except (OSError, ValueError):
        size = None
    return stream, name, size


# ---------------------------------------------------------------------------------------------
# Running


def _held(item: Item) -> int:
    # A refused line was read past, not kept.
    return item.size if item.text is not None else 0


def _chunks(items: Iterable[Item], size: int, max_bytes: int) -> Iterator[list[Item]]:
    chunk: list[Item] = []
    held = 0
    for item in items:
        chunk.append(item)
        held += _held(item)
        if len(chunk) >= size or held >= max_bytes:
            yield chunk
            chunk = []
            held = 0
    if chunk:
        yield chunk


Results = list[bytes | None]


def _in_order(chunks: Iterable[list[Item]],
              submit: Callable[[list[Item]], concurrent.futures.Future[Results]],
              max_chunks: int, max_bytes: int) -> Iterator[tuple[Item, bytes | None]]:
    """Submits the chunks and yields their items with the results, in input order.

    A chunk is submitted only while fewer than max_chunks are in flight and the input they
    hold stays within max_bytes; a chunk larger than max_bytes goes alone. So the command
    holds at most max(max_bytes, one chunk) of input, plus what the workers make of it.
    """
    pending: collections.deque[tuple[list[Item], concurrent.futures.Future[Results], int]]
    pending = collections.deque()
    held = 0
    try:
        for chunk in chunks:
            size = sum(_held(item) for item in chunk)
            while pending and (len(pending) >= max_chunks or held + size > max_bytes):
                done, future, done_size = pending.popleft()
                held -= done_size
                yield from zip(done, future.result())
            pending.append((chunk, submit(chunk), size))
            held += size
        while pending:
            done, future, _ = pending.popleft()
            yield from zip(done, future.result())
    finally:
        for _, future, _ in pending:
            future.cancel()


def _pool_context() -> multiprocessing.context.BaseContext:
    # Not fork: the main process may run threads (the progress bar's monitor), and forking a
    # threaded process is unsafe. The workers import kelvora_cli afresh instead.
    methods = multiprocessing.get_all_start_methods()
    return multiprocessing.get_context("forkserver" if "forkserver" in methods else "spawn")


def _stop_pool(pool: concurrent.futures.ProcessPoolExecutor) -> None:
    """Stops the pool without waiting for its work: chunks not started are cancelled, running
    ones get STOP_GRACE_SECONDS to finish, then their workers are terminated."""
    global _HARD_EXIT
    with STOP.shielded():
        # The executor offers no public way to reach its workers before Python 3.14.
        processes = list((getattr(pool, "_processes", None) or {}).values())
        manager = getattr(pool, "_executor_manager_thread", None)
        pool.shutdown(wait=False, cancel_futures=True)
        if manager is not None:
            manager.join(STOP_GRACE_SECONDS)
        if manager is not None and manager.is_alive():
            for process in processes:
                process.terminate()
            manager.join(STOP_GRACE_SECONDS)
        for process in processes:
            process.join(STOP_GRACE_SECONDS)
            if process.is_alive():
                process.kill()
                process.join()
        # A worker terminated while sending its results can leave the executor's thread
        # waiting for the rest of the message for ever, and the interpreter joins that
        # thread at exit: then the command leaves by os._exit.
        _HARD_EXIT = manager is not None and manager.is_alive()


def _submit(pool: concurrent.futures.ProcessPoolExecutor, job: Job,
            chunk: list[Item]) -> concurrent.futures.Future[Results]:
    # Not interrupted half-way: a worker process started but not yet recorded by the
    # executor would never be stopped.
    with STOP.shielded():
        return pool.submit(_process_chunk, job, chunk)


def _results(job: Job, items: Iterable[Item], jobs: int,
             chunk_size: int) -> Generator[tuple[Item, bytes | None], None, None]:
    """Yields every item with its rendered output, in input order."""
    if jobs == 1:
        for item in items:
            yield item, _process_chunk(job, [item])[0]
        return
    pool = concurrent.futures.ProcessPoolExecutor(jobs, mp_context=_pool_context(),
                                                  initializer=_start_worker)
    finished = False
    try:
        yield from _in_order(_chunks(items, chunk_size, CHUNK_BYTES),
                             lambda chunk: _submit(pool, job, chunk),
                             2 * jobs, 2 * jobs * CHUNK_BYTES)
        finished = True
    finally:
        if finished:
            pool.shutdown(wait=True)
        else:
            # The output ended early, bad input stopped the run, or a signal came.
            _stop_pool(pool)


def _progress_bar(enabled: bool | None, size: int | None) -> Any:
    if enabled is None:
        # Only when the bar cannot get mixed into output shown on the same terminal.
        enabled = sys.stderr.isatty() and not sys.stdout.isatty()
    if not enabled:
        return None
    try:
        from tqdm import tqdm
    except ImportError:
        _message("no progress bar: tqdm is not installed (pip install kelvora[cli])")
        return None
    if size is None:
        return tqdm(unit=" lines", file=sys.stderr, dynamic_ncols=True)
    return tqdm(total=size, unit="B", unit_scale=True, file=sys.stderr, dynamic_ncols=True)


def _run(job: Job, items: Iterable[Item], args: argparse.Namespace, out: _Output,
         bar: Any) -> int:
    results = _results(job, items, args.jobs, args.chunk_size)
    try:
        return _write(job, results, out, args.skip_bad, bar)
    finally:
        # Stops the workers at once when the output ends early.
        results.close()


def _write(job: Job, results: Iterator[tuple[Item, bytes | None]], out: _Output,
           skip_bad: bool, bar: Any) -> int:
    skipped = total = 0
    for item, rendered in results:
        total += 1
        if rendered is None:
            if not skip_bad:
                out.flush()
                _message(f"{item.where}: {item.error}")
                _message("stopped; use --skip-bad to go on past bad lines")
                return EXIT_BAD_INPUT
            skipped += 1
            # In order with the output when both go to one terminal.
            out.flush()
            _message(f"{item.where}: {item.error}; skipped")
            # A skipped input has no rows in CSV output; its number is missing from them.
            if job.pretty:
                rendered = _pretty.skipped(item.where).encode("utf-8")
            else:
                rendered = b"" if job.format == "csv" else SKIPPED_JSON
        out.write(rendered)
        if bar is not None:
            bar.update(item.size if bar.total is not None else 1)
    out.flush()
    if skipped:
        _message(f"skipped {skipped} of {total} inputs")
        return EXIT_BAD_INPUT
    return EXIT_OK


def _page(job: Job, items: Iterable[Item], args: argparse.Namespace, out: _Output,
          bar: Any) -> int:
    """Gathers every result, then writes the page of them to --html FILE ('-': standard
    output, which otherwise gets nothing). Bad inputs stop the run or are skipped as with the other outputs."""
    from . import _pages, _report
    report = _report.Report(args.top) if args.command == "report" else None
    try:  # before any input is read
        _report.require() if report is not None else _pages.require()
    except ImportError as exc:
        _message(str(exc))
        return EXIT_BAD_INPUT
    phrases: list[_pages.Rendered] = []
    skipped = total = 0
    results = _results(job, items, args.jobs, args.chunk_size)
    try:
        for item, rendered in results:
            total += 1
            if bar is not None:
                bar.update(item.size if bar.total is not None else 1)
            if rendered is None:
                _message(f"{item.where}: {item.error}" + ("; skipped" if args.skip_bad else ""))
                if not args.skip_bad:
                    _message("stopped; use --skip-bad to go on past bad lines")
                    return EXIT_BAD_INPUT
                skipped += 1
            result = json.loads(rendered) if rendered is not None else None
            if report is not None:
                report.add(result)
            else:
                phrases.append(_pages.Rendered(item.where, item.text, result,
                                               [(k.name, k.cell) for k in item.kept]))
    finally:
        results.close()
    if report is not None:
        page = report.render()
    else:
        page = _pages.render_page(args.command, phrases,
                                  f"kelvora {args.command}: {args.input or 'arguments'}")
    if args.html == "-":
        out.write(page.encode("utf-8"))
        out.flush()
    else:
        try:
            with open(args.html, "w", encoding="utf-8") as f:
                f.write(page)
        except OSError as exc:
            raise CannotWrite(f"{args.html}: {exc.strerror or exc}") from exc
    if skipped:
        _message(f"skipped {skipped} of {total} inputs")
        return EXIT_BAD_INPUT
    return EXIT_OK


# ---------------------------------------------------------------------------------------------
# Command line


def _name_list(allowed: tuple[str, ...], what: str) -> Callable[[str], list[str]]:
    def parse(value: str) -> list[str]:
        names = [name.strip() for name in value.split(",") if name.strip()]
        unknown = [name for name in names if name not in allowed]
        if unknown:
            raise argparse.ArgumentTypeError(
                f"unknown {what} {', '.join(unknown)} (choose from {', '.join(allowed)})")
        return names
    return parse


def _names(value: str) -> list[str]:
    names = [name.strip() for name in value.split(",") if name.strip()]
    if len(set(names)) != len(names):
        raise argparse.ArgumentTypeError(f"a name given twice: {value!r}")
    return names


def _count(minimum: int) -> Callable[[str], int]:
    def parse(value: str) -> int:
        try:
            number = int(value)
        except ValueError:
            raise argparse.ArgumentTypeError(f"not a whole number: {value!r}") from None
        if number < minimum:
            raise argparse.ArgumentTypeError(f"must be at least {minimum}")
        return number
    return parse


_SIZE_UNITS = {"": 1, "k": 1024, "m": 1024 ** 2, "g": 1024 ** 3}


def _byte_count(value: str) -> int:
    """A number of bytes, with an optional K, M or G (powers of 1024)."""
    text = value.strip().lower().removesuffix("b").removesuffix("i")
    unit = text[-1:] if text[-1:] in _SIZE_UNITS else ""
    try:
        number = int(text[:len(text) - len(unit)])
    except ValueError:
        raise argparse.ArgumentTypeError(
            f"not a number of bytes: {value!r} (e.g. 500000, 64K, 10M)") from None
    if number < 1:
        raise argparse.ArgumentTypeError("must be at least 1")
    return number * _SIZE_UNITS[unit]


class _Parser(argparse.ArgumentParser):
    """An argument parser whose help and version output, on standard output, reports a write
    error instead of dropping it (argparse ignores OSError there)."""

    def _print_message(self, message: str, file: Any = None) -> None:
        if not message:
            return
        if file is None or file is sys.stderr:
            _message_raw(message)
            return
        try:
            file.write(message)
            file.flush()
        except BrokenPipeError:
            raise
        except OSError as exc:
            raise CannotWrite(exc.strerror or str(exc)) from exc


def build_parser() -> argparse.ArgumentParser:
    parser = _Parser(
        prog="kelvora",
        description="Analyse Moroccan Arabic (Darija) phrases. Reads the phrases given as "
                    "arguments, or one per line from a file or standard input, and writes one "
                    "JSON line per phrase, in input order.",
        epilog="exit status: 0 all processed, 1 bad input, 2 wrong usage, 74 output cannot be "
               "written, 129/130/143 stopped by SIGHUP/Ctrl-C/SIGTERM, 141 output closed early")
    parser.add_argument("--version", action="version",
                        version=f"kelvora {kelvora.__version__}")
    sub = parser.add_subparsers(dest="command", required=True, metavar="COMMAND")

    common = _Parser(add_help=False)
    source = common.add_argument_group("input")
    source.add_argument("-i", "--input", metavar="FILE",
                        help="read one input per line from FILE ('-' for standard input); "
                             "standard input is read when neither FILE nor arguments are given")
    # One of --field, --csv and --tsv (checked in _check_usage: a mutually exclusive group
    # would lose its place under "input" in the help of the subcommands).
    source.add_argument("--field", metavar="NAME",
                        help="the input is JSON Lines: take the text from member NAME of each "
                             "object")
    source.add_argument("--csv", metavar="COLUMN",
                        help="the input is CSV with a header line (RFC 4180 quoting): take the "
                             "text from column COLUMN of each record")
    source.add_argument("--tsv", metavar="COLUMN",
                        help="the same with tab-separated fields (--field, --csv and --tsv "
                             "exclude each other)")
    source.add_argument("--keep", type=_names, metavar="A,B,...",
                        help="copy these members (--field) or columns (--csv, --tsv) of each "
                             "input into its output: JSON output becomes an object of them "
                             "and \"result\"; CSV output gets a column each")
    source.add_argument("--skip-bad", action="store_true",
                        help="report a bad input line on standard error, write null in its "
                             "place and go on (the exit status is still 1)")
    source.add_argument("--max-line-bytes", type=_byte_count, default=DEFAULT_MAX_LINE_BYTES,
                        metavar="N",
                        help="a longer input line is a bad line; K, M and G multiply by "
                             "1024, 1024^2, 1024^3 (default 10M)")
    vocab = common.add_argument_group(
        "the companion pipeline (analyze, ner, codeswitch, tokenize, lookup)")
    vocab.add_argument("--pipeline", action="store_true",
                       help="analyse with kelvora_pipeline instead of the kelvora module: "
                            "Arabizi, Latin-script languages and names in both scripts, offsets "
                            "into the original text")
    vocab.add_argument("--lexicon", action="append", metavar="FILE",
                       help="a lexicon document of your own, added to the built-in lexicon "
                            "(implies --pipeline; may be given several times)")
    vocab.add_argument("--gazetteer", action="append", metavar="FILE",
                       help="a name document of your own (first_names, places, organisations, "
                            "...; implies --pipeline; may be given several times)")
    vocab.add_argument("--replace-lexicon", action="store_true",
                       help="your lexicons alone, without the built-in one")
    output = common.add_argument_group("output and processing")
    output.add_argument("--pretty", action="store_true",
                        help="a readable table per input instead of JSON Lines")
    output.add_argument("--format", choices=FORMATS, default="json",
                        help="json: one JSON line per input (default); csv: a header, then one "
                             "row per token or entity of each input, numbered by input")
    output.add_argument("--rows", choices=ROWS, default=None,
                        help="what a row of --format csv is: tokens (default) or entities "
                             "(ner, analyze --mode ner)")
    output.add_argument("-j", "--jobs", type=_count(0), default=1, metavar="N",
                        help="spread the input over N processes (0: one per CPU); the output "
                             "keeps input order")
    output.add_argument("--chunk-size", type=_count(1), default=256, metavar="N",
                        help="inputs handed to a process at a time with --jobs (default 256; "
                             "a chunk also ends at 1 MiB of input)")
    output.add_argument("--progress", action=argparse.BooleanOptionalAction, default=None,
                        help="progress bar on standard error while a file is read (default: "
                             "when standard error is a terminal and standard output is not)")

    for command, (_, what, help_text) in COMMANDS.items():
        cmd = sub.add_parser(command, parents=[common], help=help_text, description=help_text)
        cmd.set_defaults(parser=cmd)
        cmd.add_argument("texts", nargs="*", metavar=what, help=f"{what.lower()}s to process")
        if command == "analyze":
            cmd.add_argument("--mode", choices=MODES, default=None,
                             help="full (default), compact, codeswitch or ner")
            cmd.add_argument("--fields", type=_name_list(FIELDS, "field"), metavar="A,B,...",
                             help="keep only these fields of each token (full mode): "
                                  + ", ".join(FIELDS))
        if command in PAGE_COMMANDS:
            cmd.add_argument("--html", metavar="FILE",
                             help="write one standalone page of all inputs to FILE ('-' for "
                                  "standard output), with the "
                                  + ("entities" if command == "ner" else "language spans")
                                  + " highlighted, instead of the results (needs kelvora[spacy])")
        elif command == "report":
            cmd.add_argument("--html", metavar="FILE", required=True,
                             help="the page of charts to write ('-' for standard output; "
                                  "needs kelvora[report])")
            cmd.add_argument("--top", type=_count(1), default=20, metavar="N",
                             help="how many of the most frequent entities and unknown words "
                                  "to show (default 20)")
        if command == "ner":
            cmd.add_argument("--labels", type=_name_list(ENTITY_TYPES, "label"),
                             metavar="A,B,...",
                             help="keep only entities of these types, e.g. PERSON,LOC")
            for switch in NER_SWITCHES:
                cmd.add_argument("--" + switch.replace("_", "-"), dest=switch,
                                 action="store_true",
                                 help=f"set the {switch} switch")
    return parser


def _job(args: argparse.Namespace) -> Job:
    options: dict[str, Any] = {}
    if args.command == "analyze":
        if args.mode is not None:
            options["mode"] = args.mode
        if args.fields is not None:
            options["fields"] = args.fields
    elif args.command == "ner":
        if args.labels is not None:
            options["labels"] = args.labels
        config = {switch: True for switch in NER_SWITCHES if getattr(args, switch)}
        if config:
            options["config"] = config
    job = Job(COMMANDS[args.command][0], tuple(options.items()), args.pretty, args.format,
              args.rows or "tokens", keep=bool(args.keep) and args.format == "json" and getattr(args, "html", None) is None,
              pipeline=_pipeline_documents(args))
    if args.format != "csv":
        return job
    columns = ENTITY_COLUMNS if job.rows == "entities" else _token_columns(job)
    return dataclasses.replace(job, columns=columns)


def _pipeline_documents(args: argparse.Namespace) -> Any:
    """The documents of --lexicon and --gazetteer, read once here; None without the pipeline.
    A document that cannot be read ends the run as bad input."""
    # Pages and reports lie on the original text, which the pipeline's offsets index.
    if not (args.pipeline or args.lexicon or args.gazetteer or args.replace_lexicon
            or getattr(args, "html", None) is not None):
        return None
    from kelvora_pipeline import Pipeline, read_document
    try:
        lexicons = tuple(read_document(os.fspath(path)) for path in args.lexicon or ())
        gazetteers = tuple(read_document(os.fspath(path)) for path in args.gazetteer or ())
        documents = (lexicons, gazetteers, bool(args.replace_lexicon))
        # Built here once, so that a bad document is reported before any input is read.
        _PIPELINES[documents] = Pipeline._from_documents(*documents)
    except ValueError as exc:
        _message(str(exc))
        raise SystemExit(EXIT_BAD_INPUT) from None
    return documents


def _check_usage(args: argparse.Namespace) -> None:
    """Combinations of options that argparse cannot refuse by itself; exit status 2."""
    usage_error = args.parser.error  # reports with the subcommand's usage line
    if ((args.pipeline or args.lexicon or args.gazetteer or args.replace_lexicon)
            and args.command not in PIPELINE_COMMANDS):
        usage_error(f"the pipeline has no {args.command}: --pipeline, --lexicon and --gazetteer "
                    f"go with {', '.join(PIPELINE_COMMANDS)}")
    kinds = [kind for kind in ("field", "csv", "tsv") if getattr(args, kind) is not None]
    from_file = bool(kinds)
    if len(kinds) > 1:
        usage_error(" and ".join(f"--{kind}" for kind in kinds) + " exclude each other")
    if args.command == "analyze" and args.fields is not None and args.mode not in (None, "full"):
        usage_error("--fields applies only to --mode full")
    if args.texts and args.input is not None:
        usage_error("give texts as arguments or --input FILE, not both")
    if args.texts and from_file:
        usage_error("--field, --csv and --tsv apply to input read from a file or standard "
                    "input")
    if args.keep is not None and not from_file:
        usage_error("--keep needs JSON Lines, CSV or TSV input (--field, --csv, --tsv)")
    if args.pretty and (args.keep is not None or args.format != "json"):
        usage_error("--pretty goes with neither --keep nor --format csv")
    if args.rows is not None and args.format != "csv":
        usage_error("--rows applies to --format csv")
    if getattr(args, "html", None) is not None and (args.pretty or args.format != "json"):
        usage_error("--html writes a page in place of the results: it goes with neither "
                    "--pretty nor --format csv")
    if args.command == "report" and args.keep is not None:
        usage_error("--keep has no use in a report")
    if args.format == "csv":
        if args.command not in TOKEN_COMMANDS:
            usage_error(f"--format csv writes rows of tokens or entities; the results of "
                        f"{args.command} have neither")
        rows = args.rows or "tokens"
        if rows == "entities" and not (args.command == "ner" or (
                args.command == "analyze" and args.mode == "ner")):
            usage_error("--rows entities applies to ner and to analyze --mode ner")
    keep = args.keep or []
    if args.format == "json" and RESULT_MEMBER in keep:
        usage_error(f"--keep cannot name {RESULT_MEMBER!r}: the output object holds the result "
                    "under that name")
    if args.format == "csv":
        job = _job(args)
        taken = [name for name in keep if name == INPUT_COLUMN or name in job.columns]
        if taken:
            usage_error(f"--keep names a column that the rows already have: {', '.join(taken)}")


def _quiet_stdout() -> None:
    # Keeps the interpreter from complaining again when it flushes stdout at exit.
    devnull = os.open(os.devnull, os.O_WRONLY)
    os.dup2(devnull, sys.stdout.fileno())
    os.close(devnull)


def main(argv: list[str] | None = None) -> int:
    status = _main_reporting(argv)
    if _HARD_EXIT:
        for stream in (sys.stdout, sys.stderr):
            try:
                stream.flush()
            except OSError:
                pass
        os._exit(status)
    return status


def _main_reporting(argv: list[str] | None) -> int:
    try:
        try:
            status = _main(argv)
        except SystemExit:
            # argparse ends --help, --version and usage errors this way; what it printed may
            # still wait in sys.stdout.
            _flush_stdout()
            raise
        _flush_stdout()
        return status
    except BrokenPipeError:
        _quiet_stdout()
        return EXIT_BROKEN_PIPE
    except CannotWrite as exc:
        _quiet_stdout()
        _message(f"cannot write output: {exc}")
        return EXIT_CANNOT_WRITE
    except Stopped as exc:
        return 128 + exc.signum


def _main(argv: list[str] | None) -> int:
    parser = build_parser()
    args = parser.parse_args(argv)
    _check_usage(args)
    if args.jobs == 0:
        args.jobs = os.cpu_count() or 1
    job = _job(args)

    stream = None
    bar = None
    out = _Output()
    STOP.install()
    try:
        keep = args.keep or []
        if args.texts:
            items: Iterable[Item] = _argument_items(args.texts)
        else:
            stream, name, size = _open_input(args.input or "-")
            if args.csv is not None or args.tsv is not None:
                items = _csv_items(stream, name, args.csv or args.tsv, keep,
                                   "," if args.csv is not None else "\t", args.max_line_bytes)
            else:
                items = _line_items(stream, name, args.field, keep, args.max_line_bytes)
            bar = _progress_bar(args.progress, size)
        if getattr(args, "html", None) is not None:
            return _page(job, items, args, out, bar)
        if job.format == "csv":
            out.write(_csv_output_header(job, keep))
        return _run(job, items, args, out, bar)
    except BadInput as exc:
        out.flush()
        _message(str(exc))
        return EXIT_BAD_INPUT
    except Stopped as exc:
        # What was made before the signal is whole lines; it goes out, unless a second
        # signal cut a write short or comes during this one.
        try:
            out.flush()
        except Stopped:
            pass
        return 128 + exc.signum
    except KeyboardInterrupt:
        return 128 + signal.SIGINT
    finally:
        STOP.uninstall()
        if bar is not None:
            bar.close()
        if stream is not None and stream is not sys.stdin.buffer:
            stream.close()
