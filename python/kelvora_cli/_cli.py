"""The ``kelvora`` command: one subcommand per function of the module, JSON Lines out.

Reading, validation and the order of the output stay in the main process; only the analysis
and the rendering of each result run in worker processes when ``--jobs`` asks for them.
"""

from __future__ import annotations

import argparse
import collections
import concurrent.futures
import json
import multiprocessing
import os
import stat
import sys
from collections.abc import Callable, Generator, Iterable, Iterator
from dataclasses import dataclass
from typing import Any, BinaryIO, NamedTuple

import kelvora

from . import _pretty

# Exit statuses: 2 is what argparse uses for usage errors.
EXIT_OK = 0
EXIT_BAD_INPUT = 1
EXIT_USAGE = 2
EXIT_BROKEN_PIPE = 141  # what a shell reports for a process ended by SIGPIPE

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
}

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
SKIPPED_JSON = "null\n"


@dataclass(frozen=True)
class Job:
    """What to do with every phrase; sent to the worker processes with each chunk."""

    function: str
    options: tuple[tuple[str, Any], ...]
    pretty: bool


class Item(NamedTuple):
    """One unit of input: a phrase, or the reason why the line could not be read."""

    where: str  # "FILE:LINE", "<stdin>:LINE" or "argument N", for messages
    text: str | None
    error: str | None
    size: int  # bytes of input it came from, for the progress bar


class BadInput(Exception):
    """Input that cannot be processed at all (an unreadable file)."""


def _render(job: Job, phrase: str, result: Any) -> str:
    if job.pretty:
        return _pretty.render(phrase, result)
    return json.dumps(result, ensure_ascii=False) + "\n"


def _process_chunk(job: Job, chunk: list[Item]) -> list[str | None]:
    """Analyses and renders a chunk; None stands for an unreadable item. Runs in workers."""
    function: Callable[..., Any] = getattr(kelvora, job.function)
    options = dict(job.options)
    out: list[str | None] = []
    for item in chunk:
        if item.text is None:
            out.append(None)
        else:
            out.append(_render(job, item.text, function(item.text, **options)))
    return out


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
            yield Item(f"argument {number}", None, error, 0)
        else:
            yield Item(f"argument {number}", text, None, 0)


def _decode_line(raw: bytes, field: str | None) -> tuple[str | None, str | None]:
    line = raw[:-1] if raw.endswith(b"\n") else raw
    if line.endswith(b"\r"):
        line = line[:-1]
    try:
        text = line.decode("utf-8")
    except UnicodeDecodeError as exc:
        byte = line[exc.start]
        return None, f"invalid UTF-8: byte 0x{byte:02x} at byte {exc.start + 1} of the line"
    if field is None:
        return text, None
    if not text.strip():
        return None, "empty line where a JSON object was expected"
    try:
        record = json.loads(text)
    except json.JSONDecodeError as exc:
        return None, f"invalid JSON: {exc.msg} at column {exc.colno}"
    if not isinstance(record, dict):
        return None, f"expected a JSON object, found {type(record).__name__}"
    if field not in record:
        return None, f"no field {field!r}"
    value = record[field]
    if not isinstance(value, str):
        return None, f"field {field!r} is {type(value).__name__}, not a string"
    error = _check_text(value)
    if error:
        return None, f"field {field!r} {error}"
    return value, None


def _line_items(stream: BinaryIO, name: str, field: str | None) -> Iterator[Item]:
    number = 0
    try:
        for raw in stream:
            number += 1
            text, error = _decode_line(raw, field)
            yield Item(f"{name}:{number}", text, error, len(raw))
    except OSError as exc:
        raise BadInput(f"cannot read {name} after line {number}: {exc.strerror or exc}") from exc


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


def _chunks(items: Iterable[Item], size: int) -> Iterator[list[Item]]:
    chunk: list[Item] = []
    for item in items:
        chunk.append(item)
        if len(chunk) >= size:
            yield chunk
            chunk = []
    if chunk:
        yield chunk


def _pool_context() -> multiprocessing.context.BaseContext:
    # Not fork: the main process may run threads (the progress bar's monitor), and forking a
    # threaded process is unsafe. The workers import kelvora_cli afresh instead.
    methods = multiprocessing.get_all_start_methods()
    return multiprocessing.get_context("forkserver" if "forkserver" in methods else "spawn")


def _results(job: Job, items: Iterable[Item], jobs: int,
             chunk_size: int) -> Generator[tuple[Item, str | None], None, None]:
    """Yields every item with its rendered output, in input order."""
    if jobs == 1:
        for item in items:
            yield item, _process_chunk(job, [item])[0]
        return
    # A bounded number of chunks in flight: input order is kept by collecting the futures in
    # submission order, and a corpus larger than memory is streamed rather than read whole.
    with concurrent.futures.ProcessPoolExecutor(jobs, mp_context=_pool_context()) as pool:
        pending: collections.deque[tuple[list[Item], concurrent.futures.Future[list[str | None]]]]
        pending = collections.deque()
        try:
            for chunk in _chunks(items, chunk_size):
                pending.append((chunk, pool.submit(_process_chunk, job, chunk)))
                if len(pending) >= 2 * jobs:
                    done_chunk, future = pending.popleft()
                    yield from zip(done_chunk, future.result())
            while pending:
                done_chunk, future = pending.popleft()
                yield from zip(done_chunk, future.result())
        finally:
            for _, future in pending:
                future.cancel()


def _progress_bar(enabled: bool | None, size: int | None) -> Any:
    if enabled is None:
        # Only when the bar cannot get mixed into output shown on the same terminal.
        enabled = sys.stderr.isatty() and not sys.stdout.isatty()
    if not enabled:
        return None
    try:
        from tqdm import tqdm
    except ImportError:
        print("kelvora: no progress bar: tqdm is not installed (pip install kelvora[cli])",
              file=sys.stderr)
        return None
    if size is None:
        return tqdm(unit=" lines", file=sys.stderr, dynamic_ncols=True)
    return tqdm(total=size, unit="B", unit_scale=True, file=sys.stderr, dynamic_ncols=True)


def _run(job: Job, items: Iterable[Item], args: argparse.Namespace, bar: Any) -> int:
    results = _results(job, items, args.jobs, args.chunk_size)
    try:
        return _write(job, results, args.skip_bad, bar)
    finally:
        # Stops the workers at once when the output ends early.
        results.close()


def _write(job: Job, results: Iterator[tuple[Item, str | None]], skip_bad: bool,
           bar: Any) -> int:
    out = sys.stdout.buffer
    interactive = out.isatty()
    skipped = total = 0
    for item, rendered in results:
        total += 1
        if rendered is None:
            if not skip_bad:
                out.flush()
                print(f"kelvora: {item.where}: {item.error}", file=sys.stderr)
                print("kelvora: stopped; use --skip-bad to go on past bad lines",
                      file=sys.stderr)
                return EXIT_BAD_INPUT
            skipped += 1
            print(f"kelvora: {item.where}: {item.error}; skipped", file=sys.stderr)
            rendered = _pretty.skipped(item.where) if job.pretty else SKIPPED_JSON
        out.write(rendered.encode("utf-8"))
        if interactive:
            out.flush()
        if bar is not None:
            bar.update(item.size if bar.total is not None else 1)
    out.flush()
    if skipped:
        print(f"kelvora: skipped {skipped} of {total} inputs", file=sys.stderr)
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


def build_parser() -> argparse.ArgumentParser:
    parser = argparse.ArgumentParser(
        prog="kelvora",
        description="Analyse Moroccan Arabic (Darija) phrases. Reads the phrases given as "
                    "arguments, or one per line from a file or standard input, and writes one "
                    "JSON line per phrase, in input order.")
    parser.add_argument("--version", action="version",
                        version=f"kelvora {kelvora.__version__}")
    sub = parser.add_subparsers(dest="command", required=True, metavar="COMMAND")

    common = argparse.ArgumentParser(add_help=False)
    source = common.add_argument_group("input")
    source.add_argument("-i", "--input", metavar="FILE",
                        help="read one input per line from FILE ('-' for standard input); "
                             "standard input is read when neither FILE nor arguments are given")
    source.add_argument("--field", metavar="NAME",
                        help="the input is JSON Lines: take the text from member NAME of each "
                             "object")
    source.add_argument("--skip-bad", action="store_true",
                        help="report a bad input line on standard error, write null in its "
                             "place and go on (the exit status is still 1)")
    output = common.add_argument_group("output and processing")
    output.add_argument("--pretty", action="store_true",
                        help="a readable table per input instead of JSON Lines")
    output.add_argument("-j", "--jobs", type=_count(0), default=1, metavar="N",
                        help="spread the input over N processes (0: one per CPU); the output "
                             "keeps input order")
    output.add_argument("--chunk-size", type=_count(1), default=256, metavar="N",
                        help="inputs handed to a process at a time with --jobs (default 256)")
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
        elif command == "ner":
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
    return Job(COMMANDS[args.command][0], tuple(options.items()), args.pretty)


def main(argv: list[str] | None = None) -> int:
    parser = build_parser()
    args = parser.parse_args(argv)
    usage_error = args.parser.error  # reports with the subcommand's usage line, exit status 2
    if args.command == "analyze" and args.fields is not None and args.mode not in (None, "full"):
        usage_error("--fields applies only to --mode full")
    if args.texts and args.input is not None:
        usage_error("give texts as arguments or --input FILE, not both")
    if args.texts and args.field is not None:
        usage_error("--field applies to input read from a file or standard input")
    if args.jobs == 0:
        args.jobs = os.cpu_count() or 1
    job = _job(args)

    stream = None
    bar = None
    try:
        if args.texts:
            items: Iterable[Item] = _argument_items(args.texts)
        else:
            stream, name, size = _open_input(args.input or "-")
            items = _line_items(stream, name, args.field)
            bar = _progress_bar(args.progress, size)
        return _run(job, items, args, bar)
    except BadInput as exc:
        sys.stdout.flush()
        print(f"kelvora: {exc}", file=sys.stderr)
        return EXIT_BAD_INPUT
    except BrokenPipeError:
        # The reader went away (kelvora ... | head): stop quietly, and keep the interpreter
        # from complaining again when it flushes stdout at exit.
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, sys.stdout.fileno())
        return EXIT_BROKEN_PIPE
    except KeyboardInterrupt:
        return 130
    finally:
        if bar is not None:
            bar.close()
        if stream is not None and stream is not sys.stdin.buffer:
            stream.close()
