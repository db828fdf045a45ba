"""Helper for hand-labelling the Arabizi (Latin and mixed script) part of the
development set in tools/devset/arabizi.jsonl.

The tweets stay in the shared corpus; nothing here writes their text into the
repository.  Three commands:

  show  [--split tune|test] [--first N] [--count K]
        print each picked tweet with its ref, sha1, script and numbered
        tokens, so a labeller can read it token by token.
  build LABELS OUT
        turn a labeller's notes (token indices, no tweet text) into the
        JSON-lines file.
  check FILE
        validate a JSON-lines file against the corpus and the tokenizer.

Picking is deterministic: the first tweets of dev.tsv (split "tune"), then of
test.tsv (split "test"), in file order, whose detect_script is "latin" or
"mixed", skipping tweets that are empty after stripping.

Notes format for `build`, one tweet per line, fields separated by "|":

  dev.tsv:17 | d | fr:3-5 o:0,9 | PERSON:2-3 LOC:7

  1. the ref;
  2. the default language of the non-punctuation tokens (d, fr, en, es, o);
  3. the exceptions, "LANG:INDICES" groups, where INDICES are token indices
     (as printed by `show`, punctuation included) or inclusive ranges;
  4. the entities, "TYPE:FIRST-LAST" groups over the same token indices
     (a single index for a one-token entity).

Lines starting with "#" and blank lines are ignored.
"""

from __future__ import annotations

import argparse
import csv
import hashlib
import json
import sys
from pathlib import Path

import kelvora

CORPUS = Path(__file__).resolve().parents[3] / "shared" / "corpora" / "afrisenti-ary"
DEFAULT_CORPUS = Path("/work/shared/corpora/afrisenti-ary")

COUNTS = {"tune": ("dev.tsv", 150), "test": ("test.tsv", 100)}
SCRIPTS = ("latin", "mixed")
LANGS = {"d": "darija", "fr": "fr", "en": "en", "es": "es", "o": "other"}
LANG_VALUES = set(LANGS.values())
ENTITY_TYPES = ("PERSON", "LOC", "ORG", "MISC")


def corpus_dir() -> Path:
    return CORPUS if CORPUS.is_dir() else DEFAULT_CORPUS


def read_lines(name: str) -> list[tuple[int, str]]:
    """(line number, tweet) for every record of one corpus file, header
    excluded.  Raises if a record spans more than one physical line, since
    refs are physical line numbers."""
    path = corpus_dir() / name
    rows = []
    with path.open(encoding="utf-8", newline="") as fh:
        reader = csv.reader(fh, delimiter="\t", quoting=csv.QUOTE_NONE)
        next(reader)
        expected = 1
        for row in reader:
            expected += 1
            if reader.line_num != expected:
                raise SystemExit(f"{name}: record ending on line {reader.line_num} spans lines")
            rows.append((reader.line_num, row[0] if row else ""))
    return rows


def sha1_12(text: str) -> str:
    return hashlib.sha1(text.encode("utf-8")).hexdigest()[:12]


def picked(split: str) -> list[dict]:
    name, count = COUNTS[split]
    out = []
    for line, tweet in read_lines(name):
        if not tweet.strip():
            continue
        script = kelvora.detect_script(tweet)
        if script not in SCRIPTS:
            continue
        out.append({"ref": f"{name}:{line}", "tweet": tweet, "script": script, "split": split})
        if len(out) == count:
            break
    if len(out) < count:
        raise SystemExit(f"{name}: only {len(out)} tweets of script latin/mixed")
    return out


def all_picked() -> list[dict]:
    return picked("tune") + picked("test")


def cmd_show(args: argparse.Namespace) -> None:
    items = picked(args.split)[args.first : args.first + args.count]
    for n, item in enumerate(items, args.first):
        tweet = item["tweet"]
        print(f"=== #{n} {item['ref']} {sha1_12(tweet)} {item['script']}")
        print(tweet)
        parts = []
        for i, tok in enumerate(kelvora.tokenize(tweet)):
            mark = "~" if tok["is_punct"] else ""
            parts.append(f"{i}{mark}:{tok['text']}")
        print("  " + "  ".join(parts))


def parse_indices(text: str, where: str) -> list[int]:
    out = []
    for part in text.split(","):
        part = part.strip()
        if not part:
            continue
        if "-" in part:
            a, b = part.split("-", 1)
            lo, hi = int(a), int(b)
            if hi < lo:
                raise SystemExit(f"{where}: bad range {part}")
            out.extend(range(lo, hi + 1))
        else:
            out.append(int(part))
    return out


def build_record(item: dict, default: str, exceptions: str, entities: str, where: str) -> dict:
    tweet = item["tweet"]
    toks = kelvora.tokenize(tweet)
    if default not in LANGS:
        raise SystemExit(f"{where}: unknown default language {default!r}")
    langs: dict[int, str] = {i: LANGS[default] for i, t in enumerate(toks) if not t["is_punct"]}
    seen: set[int] = set()
    for group in exceptions.split():
        code, _, idx = group.partition(":")
        if code not in LANGS:
            raise SystemExit(f"{where}: unknown language {code!r}")
        for i in parse_indices(idx, where):
            if i not in langs:
                raise SystemExit(f"{where}: token {i} is punctuation or out of range")
            if i in seen:
                raise SystemExit(f"{where}: token {i} given two exceptions")
            seen.add(i)
            langs[i] = LANGS[code]
    ents = []
    for group in entities.split():
        etype, _, idx = group.partition(":")
        if etype not in ENTITY_TYPES:
            raise SystemExit(f"{where}: unknown entity type {etype!r}")
        a, _, b = idx.partition("-")
        lo, hi = int(a), int(b or a)
        if not (0 <= lo <= hi < len(toks)):
            raise SystemExit(f"{where}: entity range {idx} out of range")
        start = toks[lo]["char_offset"]
        end = toks[hi]["char_offset"] + len(toks[hi]["text"])
        ents.append([start, end, etype])
    ents.sort()
    tokens = []
    for i, t in enumerate(toks):
        if t["is_punct"]:
            continue
        tokens.append([t["char_offset"], t["char_offset"] + len(t["text"]), langs[i]])
    return {
        "ref": item["ref"],
        "sha1": sha1_12(tweet),
        "split": item["split"],
        "script": item["script"],
        "entities": ents,
        "tokens": tokens,
    }


def cmd_build(args: argparse.Namespace) -> None:
    by_ref = {item["ref"]: item for item in all_picked()}
    order = list(by_ref)
    records = {}
    for lineno, raw in enumerate(Path(args.labels).read_text(encoding="utf-8").splitlines(), 1):
        line = raw.strip()
        if not line or line.startswith("#"):
            continue
        where = f"{args.labels}:{lineno}"
        fields = [f.strip() for f in line.split("|")]
        if len(fields) != 4:
            raise SystemExit(f"{where}: expected 4 fields, got {len(fields)}")
        ref, default, exceptions, entities = fields
        if ref not in by_ref:
            raise SystemExit(f"{where}: {ref} is not a picked tweet")
        if ref in records:
            raise SystemExit(f"{where}: {ref} labelled twice")
        records[ref] = build_record(by_ref[ref], default, exceptions, entities, where)
    with open(args.out, "w", encoding="utf-8") as fh:
        for ref in order:
            if ref in records:
                fh.write(json.dumps(records[ref], ensure_ascii=False) + "\n")
    print(f"wrote {len(records)} records to {args.out}")


def check_record(rec: dict, item: dict) -> list[str]:
    errs = []
    tweet = item["tweet"]
    if set(rec) != {"ref", "sha1", "split", "script", "entities", "tokens"}:
        errs.append(f"keys {sorted(rec)}")
    if rec.get("sha1") != sha1_12(tweet):
        errs.append("sha1 does not match the tweet")
    if rec.get("split") != item["split"]:
        errs.append(f"split {rec.get('split')!r}, expected {item['split']!r}")
    if rec.get("script") != item["script"]:
        errs.append(f"script {rec.get('script')!r}, expected {item['script']!r}")
    toks = kelvora.tokenize(tweet)
    word_spans = [(t["char_offset"], t["char_offset"] + len(t["text"])) for t in toks if not t["is_punct"]]
    starts = {t["char_offset"] for t in toks}
    ends = {t["char_offset"] + len(t["text"]) for t in toks}
    labelled = [(s, e) for s, e, _ in rec.get("tokens", [])]
    if labelled != word_spans:
        errs.append("tokens do not list every non-punctuation token exactly once, in order")
    for s, e, lang in rec.get("tokens", []):
        if lang not in LANG_VALUES:
            errs.append(f"token {s}:{e} has language {lang!r}")
    prev_end = -1
    for s, e, etype in rec.get("entities", []):
        if etype not in ENTITY_TYPES:
            errs.append(f"entity {s}:{e} has type {etype!r}")
        if s not in starts or e not in ends or s >= e:
            errs.append(f"entity {s}:{e} is not on token boundaries")
        if s < prev_end:
            errs.append(f"entity {s}:{e} overlaps the one before")
        prev_end = e
    return errs


def cmd_check(args: argparse.Namespace) -> None:
    by_ref = {item["ref"]: item for item in all_picked()}
    order = list(by_ref)
    seen = []
    bad = 0
    for lineno, raw in enumerate(Path(args.file).read_text(encoding="utf-8").splitlines(), 1):
        rec = json.loads(raw)
        ref = rec.get("ref")
        if ref not in by_ref:
            print(f"line {lineno}: {ref} is not a picked tweet")
            bad += 1
            continue
        if ref in seen:
            print(f"line {lineno}: duplicate ref {ref}")
            bad += 1
        seen.append(ref)
        for err in check_record(rec, by_ref[ref]):
            print(f"line {lineno} ({ref}): {err}")
            bad += 1
    if seen != order[: len(seen)]:
        print("refs are not the first picked tweets in file order")
        bad += 1
    langs: dict[str, int] = {}
    types: dict[str, int] = {}
    splits: dict[str, int] = {}
    for raw in Path(args.file).read_text(encoding="utf-8").splitlines():
        rec = json.loads(raw)
        splits[rec["split"]] = splits.get(rec["split"], 0) + 1
        for _, _, lang in rec["tokens"]:
            langs[lang] = langs.get(lang, 0) + 1
        for _, _, etype in rec["entities"]:
            types[etype] = types.get(etype, 0) + 1
    print(f"records {len(seen)} {splits}; tokens {langs}; entities {types}; problems {bad}")
    if bad:
        sys.exit(1)


def main() -> None:
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = ap.add_subparsers(dest="cmd", required=True)
    p = sub.add_parser("show")
    p.add_argument("--split", choices=sorted(COUNTS), default="tune")
    p.add_argument("--first", type=int, default=0)
    p.add_argument("--count", type=int, default=10)
    p.set_defaults(func=cmd_show)
    p = sub.add_parser("build")
    p.add_argument("labels")
    p.add_argument("out")
    p.set_defaults(func=cmd_build)
    p = sub.add_parser("check")
    p.add_argument("file")
    p.set_defaults(func=cmd_check)
    args = ap.parse_args()
    args.func(args)


if __name__ == "__main__":
    main()
