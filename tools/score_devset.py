#!/usr/bin/env python3
"""Score a system on the hand-labelled development set in tools/devset/.

Usage:
  python tools/score_devset.py [--system fixed | --system MODULE:CALLABLE]
                               [--json] [--devset DIR] [--corpus DIR]

The label files (tools/devset/*.jsonl, format in tools/devset/README.md) name
each tweet by "file:line" of the shared AfriSenti corpus and the SHA-1 of its
text; the tweets themselves are read from the corpus.  A record whose tweet is
missing or whose text no longer matches its SHA-1 is skipped with a warning on
standard error; without the corpus nothing is scored.

Systems:
- "fixed": the kelvora module, kelvora.run_ner for entities and
  kelvora.run_codeswitch for token languages (see fixed_system for how its
  token labels are placed on the phrase).
- "MODULE:CALLABLE": any callable, imported from MODULE (found on the import
  path or in the current directory), that takes the tweet text and returns
  {"entities": [{"start", "end", "entity_type"}, ...],
   "tokens": [{"start", "end", "lang"}, ...]},
  with code-point offsets into the tweet.  Extra keys are ignored.

Figures, for each label file and split, and for each script class and split
("arabic" for detect_script "arabic"; "arabizi" for "latin" and "mixed"):
- Entities: gold and predicted character spans become token-index spans over
  kelvora.tokenize(tweet), a span covering every token it overlaps; a
  prediction is right when (first token, last token, type) equals a gold
  entity's, each gold entity matched at most once.  Only PERSON, LOC, ORG and
  MISC count; other predicted types (FACILITY, EVENT, the numeric and temporal
  types) are dropped.  Precision, recall and F1 per type and micro-averaged.
- Languages: each gold token takes the label of the predicted token that
  overlaps it by the most code points (the first such on a tie), or "unknown"
  when none does.  A predicted "num" counts as the gold label "other", which
  covers numbers.  Accuracy per gold label and overall, and the confusion
  counts of gold label against predicted label (as predicted, before folding).
"""

from __future__ import annotations

import argparse
import collections
import hashlib
import importlib
import json
import os
import sys
import time
from pathlib import Path

import kelvora

TOOLS = Path(__file__).resolve().parent
sys.path.insert(0, str(TOOLS / "devset"))
import prepare  # noqa: E402  (tools/devset/prepare.py: corpus reading)

ENTITY_TYPES = ("PERSON", "LOC", "ORG", "MISC")
GOLD_LANGS = ("darija", "fr", "en", "es", "other")
# Predicted labels scored as another gold label.
LANG_FOLD = {"num": "other"}
SCRIPT_CLASS = {"arabic": "arabic", "latin": "arabizi", "mixed": "arabizi"}


# --------------------------------------------------------------------------
# Systems

def _token_offsets(text: str) -> list[tuple[int, int]]:
    return [(t["char_offset"], t["char_offset"] + len(t["text"]))
            for t in kelvora.tokenize(text)]


def fixed_system(text: str) -> dict:
    """The kelvora module's entities and token languages, on the phrase.

    run_ner's offsets already index the phrase.  run_codeswitch reports token
    texts and indices only, of the text it analysed: the phrase itself, or its
    Arabizi transliteration when that covered more of the lexicon.  When every
    reported token text equals the phrase's token of the same index, the
    phrase was analysed and token i takes the offsets of the phrase's token i.
    Otherwise the transliteration was analysed: its tokens correspond to the
    phrase's one to one only if both token lists have the same length, and
    then token i again takes the offsets of the phrase's token i; if the
    lengths differ no token is placed, so every gold token of the phrase is
    scored "unknown".
    """
    entities = [{"start": e["start"], "end": e["end"],
                 "entity_type": e["entity_type"]}
                for e in kelvora.run_ner(text)["entities"]]
    phrase_tokens = kelvora.tokenize(text)
    cs_tokens = kelvora.run_codeswitch(text)["tokens"]
    # Both cases that place tokens reduce to equal token counts: the phrase's
    # own analysis always has them.
    tokens = []
    if len(cs_tokens) == len(phrase_tokens):
        for c in cs_tokens:
            p = phrase_tokens[c["index"]]
            tokens.append({"start": p["char_offset"],
                           "end": p["char_offset"] + len(p["text"]),
                           "lang": c["lang"]})
    return {"entities": entities, "tokens": tokens}


def load_system(choice: str):
    """The callable named by --system."""
    if choice == "fixed":
        return fixed_system
    module_name, sep, attr = choice.partition(":")
    if not sep or not module_name or not attr:
        raise SystemExit(f"--system {choice!r}: expected 'fixed' or "
                         "MODULE:CALLABLE")
    # Running this file puts tools/ first on the path, not the directory the
    # user is in; a module of their own beside them should still import.
    if os.getcwd() not in sys.path:
        sys.path.append(os.getcwd())
    try:
        obj = importlib.import_module(module_name)
    except ImportError as err:
        raise SystemExit(f"--system {choice!r}: cannot import {module_name}: "
                         f"{err}")
    for part in attr.split("."):
        try:
            obj = getattr(obj, part)
        except AttributeError:
            raise SystemExit(f"--system {choice!r}: {module_name} has no "
                             f"{attr}")
    if not callable(obj):
        raise SystemExit(f"--system {choice!r}: {attr} is not callable")
    return obj


def _checked_prediction(pred, ref: str) -> tuple[list, list]:
    """(entities, tokens) of a system's answer, as tuples; ValueError naming
    the tweet if the answer does not have the agreed shape."""
    try:
        ents = [(int(e["start"]), int(e["end"]), str(e["entity_type"]))
                for e in pred["entities"]]
        toks = [(int(t["start"]), int(t["end"]), str(t["lang"]))
                for t in pred["tokens"]]
    except (KeyError, TypeError, ValueError) as err:
        raise ValueError(f"{ref}: the system's answer is not "
                         "{'entities': [{start, end, entity_type}], "
                         f"'tokens': [{{start, end, lang}}]}}: {err!r}")
    return ents, toks


# --------------------------------------------------------------------------
# Scoring one tweet

def token_span(offsets: list[tuple[int, int]], start: int, end: int):
    """(first, last) indices of the tokens that [start, end) overlaps, or
    None when it overlaps none."""
    hit = [i for i, (s, e) in enumerate(offsets) if s < end and start < e]
    return (hit[0], hit[-1]) if hit else None


def entity_counts(offsets, gold, pred) -> dict[str, collections.Counter]:
    """Per type, the true positives, false positives and false negatives.

    gold, pred: (start, end, type) character spans; types outside
    ENTITY_TYPES are ignored on both sides.
    """
    def keyed(spans):
        out = collections.Counter()
        for s, e, t in spans:
            if t in ENTITY_TYPES:
                out[(token_span(offsets, s, e), t)] += 1
        return out

    g, p = keyed(gold), keyed(pred)
    counts = {t: collections.Counter() for t in ENTITY_TYPES}
    for key in g.keys() | p.keys():
        t = key[1]
        tp = min(g[key], p[key])
        counts[t]["tp"] += tp
        counts[t]["fn"] += g[key] - tp
        counts[t]["fp"] += p[key] - tp
    return counts


def token_labels(gold, pred) -> list[tuple[str, str]]:
    """(gold label, predicted label) for each gold token.

    gold, pred: (start, end, label); the predicted label is that of the
    predicted token with the largest overlap, "unknown" when none overlaps.
    """
    pairs = []
    for gs, ge, glab in gold:
        best, best_overlap = "unknown", 0
        for ps, pe, plab in pred:
            overlap = min(ge, pe) - max(gs, ps)
            if overlap > best_overlap:
                best, best_overlap = plab, overlap
        pairs.append((glab, best))
    return pairs


# --------------------------------------------------------------------------
# Aggregation

class Tally:
    """The running figures of one group of tweets."""

    def __init__(self):
        self.tweets = 0
        self.ents = {t: collections.Counter() for t in ENTITY_TYPES}
        self.confusion = collections.defaultdict(collections.Counter)

    def add(self, ent_counts, lang_pairs):
        self.tweets += 1
        for t, c in ent_counts.items():
            self.ents[t].update(c)
        for glab, plab in lang_pairs:
            self.confusion[glab][plab] += 1

    def figures(self) -> dict:
        def prf(c):
            tp, fp, fn = c["tp"], c["fp"], c["fn"]
            p = tp / (tp + fp) if tp + fp else 0.0
            r = tp / (tp + fn) if tp + fn else 0.0
            f = 2 * p * r / (p + r) if p + r else 0.0
            return {"tp": tp, "fp": fp, "fn": fn, "precision": round(p, 4),
                    "recall": round(r, 4), "f1": round(f, 4)}

        micro = collections.Counter()
        for c in self.ents.values():
            micro.update(c)
        ents = {t: prf(self.ents[t]) for t in ENTITY_TYPES}
        ents["micro"] = prf(micro)

        accuracy = {}
        all_n = all_ok = 0
        labels = list(GOLD_LANGS) + sorted(set(self.confusion) - set(GOLD_LANGS))
        for glab in labels:
            row = self.confusion.get(glab, {})
            n = sum(row.values())
            ok = sum(v for plab, v in row.items()
                     if LANG_FOLD.get(plab, plab) == glab)
            all_n += n
            all_ok += ok
            accuracy[glab] = {"n": n, "correct": ok,
                              "accuracy": round(ok / n, 4) if n else None}
        accuracy["all"] = {"n": all_n, "correct": all_ok,
                           "accuracy": round(all_ok / all_n, 4) if all_n else None}
        confusion = {g: dict(sorted(row.items(), key=lambda kv: -kv[1]))
                     for g, row in sorted(self.confusion.items())}
        return {"tweets": self.tweets, "entities": ents,
                "languages": {"accuracy": accuracy, "confusion": confusion}}


def load_records(devset_dir: Path) -> list[tuple[str, int, dict]]:
    """(file name, line number, record) of every label file, in order."""
    out = []
    for path in sorted(devset_dir.glob("*.jsonl")):
        with open(path, encoding="utf-8") as f:
            for n, raw in enumerate(f, start=1):
                if raw.strip():
                    out.append((path.name, n, json.loads(raw)))
    return out


def evaluate(records, corpus_dir: Path, system, warn=None) -> dict:
    """Score system on the records; returns the figures per group.

    warn: called with one message per skipped record (default: standard
    error).
    """
    if warn is None:
        def warn(msg):
            print(f"warning: {msg}", file=sys.stderr)
    tallies = collections.defaultdict(Tally)
    texts = {}
    skipped = 0
    for fname, lineno, rec in records:
        where = f"{fname}:{lineno} ({rec.get('ref')})"
        name, _, line = str(rec.get("ref", "")).partition(":")
        if name not in texts:
            path = corpus_dir / name
            try:
                texts[name] = prepare.read_corpus_file(path)
            except (OSError, ValueError) as err:
                texts[name] = None
                warn(f"cannot read corpus file {path}: {err}")
        tweet = (texts[name] or {}).get(int(line)) if line.isdigit() else None
        if tweet is None:
            warn(f"{where}: tweet not found, skipped")
            skipped += 1
            continue
        if prepare.sha1_12(tweet) != rec.get("sha1"):
            warn(f"{where}: tweet text changed (sha1 differs), skipped")
            skipped += 1
            continue
        offsets = _token_offsets(tweet)
        p_ents, p_toks = _checked_prediction(system(tweet), rec["ref"])
        ent_counts = entity_counts(offsets, rec["entities"], p_ents)
        lang_pairs = token_labels(rec["tokens"], p_toks)
        split = rec["split"]
        cls = SCRIPT_CLASS.get(rec["script"], rec["script"])
        for group in (f"{fname}/{split}", f"script={cls}/{split}"):
            tallies[group].add(ent_counts, lang_pairs)
    return {"groups": {g: t.figures() for g, t in sorted(tallies.items())},
            "skipped": skipped}


# --------------------------------------------------------------------------
# Output

def format_table(result: dict) -> str:
    lines = []
    for group, fig in result["groups"].items():
        lines.append(f"== {group}: {fig['tweets']} tweets")
        lines.append(f"  {'entities':9} {'gold':>5} {'pred':>5} {'tp':>5} "
                     f"{'prec':>6} {'rec':>6} {'f1':>6}")
        for t, c in fig["entities"].items():
            lines.append(f"  {t:9} {c['tp'] + c['fn']:5} {c['tp'] + c['fp']:5} "
                         f"{c['tp']:5} {c['precision']:6.3f} {c['recall']:6.3f} "
                         f"{c['f1']:6.3f}")
        acc = fig["languages"]["accuracy"]
        conf = fig["languages"]["confusion"]
        lines.append(f"  {'language':9} {'gold':>5} {'right':>5} {'acc':>6}  "
                     "predicted as")
        for lab, a in acc.items():
            if lab != "all" and not a["n"]:
                continue
            share = "   -  " if a["accuracy"] is None else f"{a['accuracy']:6.3f}"
            row = " ".join(f"{p}={n}" for p, n in conf.get(lab, {}).items())
            lines.append(f"  {lab:9} {a['n']:5} {a['correct']:5} {share}  {row}")
    if result["skipped"]:
        lines.append(f"skipped {result['skipped']} records (see warnings)")
    return "\n".join(lines)


def main(argv=None) -> int:
    parser = argparse.ArgumentParser(
        description="Score a system on the hand-labelled development set.")
    parser.add_argument("--system", default="fixed",
                        help="'fixed' (the kelvora module, default) or "
                             "MODULE:CALLABLE")
    parser.add_argument("--json", action="store_true",
                        help="print the figures as JSON")
    parser.add_argument("--devset", type=Path, default=TOOLS / "devset",
                        help="directory of the *.jsonl label files")
    parser.add_argument("--corpus", type=Path, default=prepare.CORPUS_DIR,
                        help="directory of the AfriSenti Darija tsv files")
    args = parser.parse_args(argv)
    system = load_system(args.system)
    records = load_records(args.devset)
    if not records:
        print(f"no label records in {args.devset}", file=sys.stderr)
        return 1
    if not args.corpus.is_dir():
        print(f"warning: corpus directory {args.corpus} not found; "
              f"nothing scored", file=sys.stderr)
        return 0
    started = time.perf_counter()
    result = evaluate(records, args.corpus, system)
    result["system"] = args.system
    result["seconds"] = round(time.perf_counter() - started, 2)
    if args.json:
        print(json.dumps(result, ensure_ascii=False, indent=1))
    else:
        print(f"system {args.system}: {result['seconds']} s")
        print(format_table(result))
    return 0


if __name__ == "__main__":
    sys.exit(main())
