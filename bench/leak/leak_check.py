"""Leak check: resident-memory growth over a million calls of the public functions.

Run: python bench/leak/leak_check.py [--calls N] [--limit-kb KB]   (with kelvora installed)

Not a timed benchmark (it lives outside bench/*.py, which bench/run.sh runs): it calls every
function of the module, every mode of analyze, run_ner with labels and configs, and calls
with wrong-typed or unbindable arguments that raise, round-robin over varied lines (the
phrases of bench/phrases.txt, each call on a new str made from one of them): first a warm-up,
then --calls calls of every case (default 1,000,000 each, about two minutes in all). It
prints the growth of the resident set between the two and exits 1 when it reaches --limit-kb
(default 1024): a reference or a buffer left behind by any one case, however small, grows
the set by at least 16 MB over a million calls.
"""
import argparse
import gc
import os
import pathlib
import sys
import time

import kelvora

HERE = pathlib.Path(__file__).resolve().parent
PHRASES = HERE.parent / "phrases.txt"


class NumpyLikeBool:
    """Matched as numpy's boolean by type name and module; read through its truth slot."""

    def __init__(self, value):
        self.value = value

    def __bool__(self):
        return self.value


NumpyLikeBool.__name__ = NumpyLikeBool.__qualname__ = "bool_"
NumpyLikeBool.__module__ = "numpy"
NoTruthSlot = type("bool_", (), {"__module__": "numpy"})


class BrokenSequence:
    def __len__(self):
        return 2

    def __getitem__(self, i):
        raise ValueError("broken item")


ALL_ON = {name: True for name in ("disable_lexicon", "disable_morphology", "disable_semantic",
                                  "disable_temporal", "disable_ner_triggers")}

# (call, exception the call must raise or None). Each call takes a fresh line.
CASES = [
    (lambda s: kelvora.tokenize(s), None),
    (lambda s: kelvora.normalize_arabic(s), None),
    (lambda s: kelvora.arabizi_to_arabic(s), None),
    (lambda s: kelvora.detect_script(s), None),
    (lambda s: kelvora.normalize(text=s), None),
    (lambda s: kelvora.lookup(s.split()[0] if s.split() else s), None),
    (lambda s: kelvora.lookup(word=s), None),
    (lambda s: kelvora.analyze(s), None),
    (lambda s: kelvora.analyze(s, mode="full", fields=("token", "stem", "semantic")), None),
    (lambda s: kelvora.analyze(s, mode="compact"), None),
    (lambda s: kelvora.analyze(s, "codeswitch"), None),
    (lambda s: kelvora.analyze(phrase=s, mode="ner"), None),
    (lambda s: kelvora.analyze(s, mode="unknown", fields=[]), None),
    (lambda s: kelvora.run_codeswitch(s), None),
    (lambda s: kelvora.run_ner(s), None),
    (lambda s: kelvora.run_ner(s, labels=["PERSON", "LOC", "MONEY"]), None),
    (lambda s: kelvora.run_ner(s, labels=(), config={"disable_temporal": True, "other": False}),
     None),
    (lambda s: kelvora.run_ner(s, None, ALL_ON), None),
    (lambda s: kelvora.run_ner(s, config={"disable_semantic": NumpyLikeBool(True)}), None),
    # Calls that raise, after part of their arguments were converted.
    (lambda s: kelvora.tokenize(s.encode()), TypeError),
    (lambda s: kelvora.lookup(len(s)), TypeError),
    (lambda s: kelvora.normalize(None), TypeError),
    (lambda s: kelvora.analyze(s, mode=1), TypeError),
    (lambda s: kelvora.analyze(s, fields=s), TypeError),
    (lambda s: kelvora.analyze(s, fields=["token", 1]), TypeError),
    (lambda s: kelvora.analyze(s, fields=BrokenSequence()), ValueError),
    (lambda s: kelvora.analyze(s, s, s, s), TypeError),
    (lambda s: kelvora.analyze(s, phrase=s), TypeError),
    (lambda s: kelvora.run_codeswitch(s, bogus=1), TypeError),
    (lambda s: kelvora.run_ner(s, labels=[s, None]), TypeError),
    (lambda s: kelvora.run_ner(s, labels=["PERSON"], config={"disable_semantic": 1}), TypeError),
    (lambda s: kelvora.run_ner(s, config={"disable_lexicon": True, 1: True}), TypeError),
    (lambda s: kelvora.run_ner(s, config=[("disable_lexicon", True)]), TypeError),
    (lambda s: kelvora.run_ner(s, config={"disable_lexicon": NoTruthSlot()}), TypeError),
    (lambda s: kelvora.lookup(s + "\ud800"), UnicodeEncodeError),
    (lambda s: kelvora.analyze(), TypeError),
]


def resident_kb():
    with open("/proc/self/statm") as f:
        pages = int(f.read().split()[1])
    return pages * os.sysconf("SC_PAGE_SIZE") // 1024


def make_lines():
    lines = [line for line in PHRASES.read_text(encoding="utf-8").splitlines() if line.strip()]
    # Lengths from empty to a few hundred characters, so buffers of many sizes are made.
    return lines + ["", " ", "3", lines[0] * 20, " ".join(lines[:12])]


def run(calls, lines, start):
    n_cases, n_lines = len(CASES), len(lines)
    for k in range(start, start + calls):
        call, raises = CASES[k % n_cases]
        # A new str each time (its UTF-8 form is cached on the object and freed with it).
        line = lines[(k // n_cases) % n_lines] + (" " if k & 1 else "")
        if raises is None:
            call(line)
        else:
            try:
                call(line)
            except raises:
                pass
            else:
                raise AssertionError(f"case {k % n_cases} did not raise {raises.__name__}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--calls", type=int, default=1_000_000, help="calls of each case")
    parser.add_argument("--warmup", type=int, default=2_000, help="calls of each case")
    parser.add_argument("--limit-kb", type=int, default=1024)
    args = parser.parse_args()
    if not os.path.exists("/proc/self/statm"):
        print("needs /proc/self/statm (Linux)", file=sys.stderr)
        return 2
    lines = make_lines()

    run(args.warmup * len(CASES), lines, 0)
    gc.collect()
    before = resident_kb()
    started = time.perf_counter()
    total = args.calls * len(CASES)
    run(total, lines, args.warmup * len(CASES))
    elapsed = time.perf_counter() - started
    gc.collect()
    after = resident_kb()

    growth = after - before
    print(f"kelvora {kelvora.__version__}, Python {sys.version.split()[0]}: {len(CASES)} cases "
          f"over {len(lines)} lines")
    print(f"{args.calls:,} calls of each case ({total:,} in all) after a warm-up of "
          f"{args.warmup:,} each, in {elapsed:.1f} s ({total / elapsed:,.0f} calls/s)")
    print(f"resident set: {before:,} KB -> {after:,} KB, growth {growth:,} KB "
          f"(limit {args.limit_kb:,} KB)")
    if growth >= args.limit_kb:
        print("FAILED: the resident set grew past the limit", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
