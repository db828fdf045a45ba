"""Pick the development-set tweets, show their tokens, and check label files.

The tweets come from the shared AfriSenti Darija corpus and are never copied
into the repository: a label file names each tweet by "file:line" and the
first 12 hex digits of the SHA-1 of its text.

  python tools/devset/prepare.py show arabic            # every picked tweet
  python tools/devset/prepare.py show arabic --from 40 --count 10
  python tools/devset/prepare.py check tools/devset/arabic.jsonl

Picking is deterministic: the first tweets of dev.tsv, then of test.tsv, in
file order, whose kelvora.detect_script falls in the class, skipping tweets
that are empty after stripping.  The class "arabic" is detect_script
"arabic"; the class "arabizi" is "latin" or "mixed".
"""

from __future__ import annotations

import argparse
import csv
import hashlib
import itertools
import json
import os
import sys
from pathlib import Path

import kelvora



def _find_corpus_dir() -> Path:
    """KELVORA_CORPUS_DIR, else the first shared/corpora/afrisenti-ary found
    beside the repository or one of its parent directories."""
    if "KELVORA_CORPUS_DIR" in os.environ:
        return Path(os.environ["KELVORA_CORPUS_DIR"])
    repo = Path(__file__).resolve().parents[2]
    for parent in repo.parents:
        candidate = parent / "shared" / "corpora" / "afrisenti-ary"
        if candidate.is_dir():
            return candidate
    return repo.parent / "shared" / "corpora" / "afrisenti-ary"


CORPUS_DIR = _find_corpus_dir()

# How many tweets each label file takes from each corpus file; None means
# no fixed count (that file's labeller sets it).
COUNTS = {
    "arabic": [("dev.tsv", "tune", 150), ("test.tsv", "test", 100)],
    "arabizi": [("dev.tsv", "tune", None), ("test.tsv", "test", None)],
}
SCRIPT_CLASSES = {"arabic": {"arabic"}, "arabizi": {"latin", "mixed"}}
SPLIT_OF_FILE = {"dev.tsv": "tune", "test.tsv": "test"}
ENTITY_TYPES = {"PERSON", "LOC", "ORG", "MISC"}
LANGS = {"darija", "fr", "en", "es", "other"}


def sha1_12(text: str) -> str:
    return hashlib.sha1(text.encode("utf-8")).hexdigest()[:12]


def read_corpus_file(path: Path) -> dict[int, str]:
    """Map 1-based physical line number to tweet text (header is line 1).

    Raises ValueError if a record spans more than one physical line, since
    refs would then stop meaning "line N of the file".
    """
    tweets: dict[int, str] = {}
    with open(path, encoding="utf-8", newline="") as f:
        reader = csv.reader(f, delimiter="\t", quoting=csv.QUOTE_NONE)
        last_line = 0
        for row in reader:
            line = reader.line_num
            if line != last_line + 1:
                raise ValueError(f"{path.name}:{line}: record spans lines "
                                 f"{last_line + 1}..{line}")
            last_line = line
            if line == 1:
                continue  # header
            tweets[line] = row[0] if row else ""
    return tweets


def pick(script_class: str, corpus_dir: Path = CORPUS_DIR, only: str = None):
    """Yield (ref, split, tweet) for the tweets a label file must hold.

    only: a corpus file name, to pick from that file alone.
    """
    wanted = SCRIPT_CLASSES[script_class]
    for name, split, count in COUNTS[script_class]:
        if only is not None and name != only:
            continue
        taken = 0
        for line, tweet in read_corpus_file(corpus_dir / name).items():
            if taken == count:
                break
            if not tweet.strip():
                continue
            if kelvora.detect_script(tweet) in wanted:
                taken += 1
                yield f"{name}:{line}", split, tweet


def word_tokens(tweet: str):
    """(index, start, end, text, is_punct) for every token of the tweet."""
    out = []
    for i, tok in enumerate(kelvora.tokenize(tweet)):
        start = tok["char_offset"]
        out.append((i, start, start + len(tok["text"]), tok["text"],
                    tok["is_punct"]))
    return out


def show(args) -> None:
    picked = list(pick(args.script_class))
    stop = len(picked) if args.count is None else args.start + args.count
    for n, (ref, split, tweet) in enumerate(picked[args.start:stop],
                                            start=args.start):
        print(f"## {n} {ref} sha1={sha1_12(tweet)} split={split} "
              f"script={kelvora.detect_script(tweet)}")
        print(tweet)
        print("  ".join(f"{i}[{s},{e}]{'*' if p else ''}{t}"
                        for i, s, e, t, p in word_tokens(tweet)))
        print()


def load_corpus(corpus_dir: Path) -> dict[str, dict[int, str]]:
    return {name: read_corpus_file(corpus_dir / name)
            for name in SPLIT_OF_FILE}


def check_record(rec: dict, corpus: dict[str, dict[int, str]]) -> list[str]:
    """Every problem of one label record; an empty list means it is sound."""
    problems = []
    keys = {"ref", "sha1", "split", "script", "entities", "tokens"}
    if set(rec) != keys:
        return [f"keys {sorted(rec)} differ from {sorted(keys)}"]
    name, _, line = rec["ref"].partition(":")
    if name not in corpus or not line.isdigit() or int(line) not in corpus[name]:
        return [f"ref {rec['ref']!r} names no tweet"]
    tweet = corpus[name][int(line)]
    if sha1_12(tweet) != rec["sha1"]:
        return [f"sha1 {rec['sha1']} does not match the tweet "
                f"({sha1_12(tweet)})"]
    if rec["split"] != SPLIT_OF_FILE[name]:
        problems.append(f"split {rec['split']!r} but the tweet is in {name}")
    if rec["script"] != kelvora.detect_script(tweet):
        problems.append(f"script {rec['script']!r} but detect_script says "
                        f"{kelvora.detect_script(tweet)!r}")
    toks = word_tokens(tweet)
    starts = {s: i for i, s, _, _, _ in toks}
    ends = {e: i for i, _, e, _, _ in toks}
    words = {(s, e) for _, s, e, _, p in toks if not p}
    labelled = {}
    for span in rec["tokens"]:
        if (len(span) != 3 or not isinstance(span[0], int)
                or not isinstance(span[1], int)):
            problems.append(f"token {span!r} is not [start, end, lang]")
            continue
        s, e, lang = span
        if (s, e) not in words:
            problems.append(f"token [{s},{e}] is no word token")
        elif (s, e) in labelled:
            problems.append(f"token [{s},{e}] labelled twice")
        if lang not in LANGS:
            problems.append(f"token [{s},{e}] has language {lang!r}")
        labelled[(s, e)] = lang
    for s, e in sorted(words - set(labelled)):
        problems.append(f"token [{s},{e}] {tweet[s:e]!r} has no language")
    covered = set()
    for span in rec["entities"]:
        if (len(span) != 3 or not isinstance(span[0], int)
                or not isinstance(span[1], int)):
            problems.append(f"entity {span!r} is not [start, end, type]")
            continue
        s, e, etype = span
        if etype not in ENTITY_TYPES:
            problems.append(f"entity [{s},{e}] has type {etype!r}")
        if s not in starts or e not in ends or starts[s] > ends[e]:
            problems.append(f"entity [{s},{e}] is not on token boundaries")
            continue
        idx = set(range(starts[s], ends[e] + 1))
        if idx & covered:
            problems.append(f"entity [{s},{e}] overlaps another entity")
        covered |= idx
    return problems


def check(args) -> int:
    corpus = load_corpus(CORPUS_DIR)
    failures = 0
    for path in args.files:
        seen = set()
        records = []
        with open(path, encoding="utf-8") as f:
            for n, raw in enumerate(f, start=1):
                where = f"{path}:{n}"
                try:
                    rec = json.loads(raw)
                except json.JSONDecodeError as err:
                    print(f"{where}: not JSON: {err}")
                    failures += 1
                    continue
                problems = check_record(rec, corpus)
                if rec.get("ref") in seen:
                    problems.append(f"ref {rec['ref']} appears twice")
                seen.add(rec.get("ref"))
                records.append(rec)
                for p in problems:
                    print(f"{where} ({rec.get('ref')}): {p}")
                failures += bool(problems)
        # Each corpus file's records must be the first tweets picked from it,
        # in order (a file still being labelled may stop early).
        cls = "arabic" if Path(path).stem == "arabic" else "arabizi"
        for name, _, count in COUNTS[cls]:
            got = [r.get("ref") for r in records
                   if str(r.get("ref", "")).startswith(name + ":")]
            expected = [ref for ref, _, _ in
                        itertools.islice(pick(cls, only=name), len(got))]
            if got != expected:
                print(f"{path}: the {name} refs are not the first {len(got)} "
                      f"tweets picked from it")
                failures += 1
            print(f"{path}: {len(got)} records from {name}"
                  + (f" of {count}" if count is not None else ""))
    print("ok" if not failures else f"{failures} problem records")
    return 1 if failures else 0


def main(argv=None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    sub = parser.add_subparsers(dest="cmd", required=True)
    p_show = sub.add_parser("show", help="print picked tweets and tokens")
    p_show.add_argument("script_class", choices=sorted(COUNTS))
    p_show.add_argument("--from", dest="start", type=int, default=0)
    p_show.add_argument("--count", type=int)
    p_check = sub.add_parser("check", help="validate label files")
    p_check.add_argument("files", nargs="+")
    args = parser.parse_args(argv)
    if args.cmd == "show":
        show(args)
        return 0
    return check(args)


if __name__ == "__main__":
    sys.exit(main())
