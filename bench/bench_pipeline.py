"""Phrases per second of the analysis pipeline: analyze (modes "full" and "compact"),
run_codeswitch and run_ner, each beside the cost of building its result objects alone.

    python bench/bench_pipeline.py [--corpus TSV] [--repeat N]

The phrases are bench/phrases.txt (Arabic script, Arabizi and mixed, one per line). The
baseline pickles a call's results for every phrase once and times pickle.loads of them:
unpickling builds the identical lists, dicts, strings and floats in C with no analysis at all,
so "ratio" (analysis time / baseline time) shows how much the analysis costs on top of making
the result. Both sides run with the garbage collector off (timeit's default) and free their
results inside the timed region. Times are the best of --repeat runs, after a warm-up call.

The first call in a process also loads the built-in tables it needs; it is timed separately in
a fresh interpreter per function.

If the tweet corpus is there (tab-separated tweet<TAB>label with a header; by default
../shared/corpora/afrisenti-ary/train.tsv beside the repository), the same rates are measured on
its tweets, after checking that no call fails on any of them; the exit status is 1 if one does.
"""
import argparse
import csv
import pathlib
import pickle
import subprocess
import sys
import textwrap
import timeit

import kelvora

HERE = pathlib.Path(__file__).resolve().parent
PHRASES = HERE / "phrases.txt"
# The shared corpora sit beside the repository, or beside the folder of worktrees.
CORPUS = next((base / "shared" / "corpora" / "afrisenti-ary" / "train.tsv"
               for base in (HERE.parent.parent, HERE.parent.parent.parent)
               if (base / "shared" / "corpora").is_dir()),
              HERE.parent.parent / "shared" / "corpora" / "afrisenti-ary" / "train.tsv")

CALLS = {
    "analyze (full)": kelvora.analyze,
    'analyze(mode="compact")': lambda p: kelvora.analyze(p, mode="compact"),
    "run_codeswitch": kelvora.run_codeswitch,
    "run_ner": kelvora.run_ner,
}

# Touches the lexicon, the Arabizi table, the semantic tags and the gazetteers, so that the
# first call pays for every table that call can load.
FIRST_CALL_PHRASE = "salam khoya, سيدي محمد ساكن ف الدار البيضاء و الخبز ب 3 دراهم"

FIRST_CALL_SCRIPT = textwrap.dedent("""
    import sys, time
    import kelvora
    calls = {
        "analyze (full)": kelvora.analyze,
        'analyze(mode="compact")': lambda p: kelvora.analyze(p, mode="compact"),
        "run_codeswitch": kelvora.run_codeswitch,
        "run_ner": kelvora.run_ner,
    }
    call, phrase = calls[sys.argv[1]], sys.argv[2]
    t0 = time.perf_counter()
    call(phrase)
    t1 = time.perf_counter()
    call(phrase)
    t2 = time.perf_counter()
    print(t1 - t0, t2 - t1)
""")


def read_phrases(path):
    with open(path, encoding="utf-8") as f:
        return [line.rstrip("\n") for line in f if line.strip()]


def read_corpus(path):
    with open(path, encoding="utf-8", newline="") as f:
        rows = csv.reader(f, delimiter="\t", quoting=csv.QUOTE_NONE)
        next(rows, None)
        return [row[0] for row in rows if row]


def first_calls(processes):
    """Per call: (first call, a second call) in seconds, the best over fresh interpreters."""
    times = {}
    for name in CALLS:
        runs = []
        for _ in range(processes):
            out = subprocess.run([sys.executable, "-c", FIRST_CALL_SCRIPT, name, FIRST_CALL_PHRASE],
                                 capture_output=True, text=True, check=True).stdout.split()
            runs.append((float(out[0]), float(out[1])))
        times[name] = (min(r[0] for r in runs), min(r[1] for r in runs))
    return times


def best_seconds(statement, repeat):
    """Best time of one run of statement, over `repeat` timings of enough runs for 0.2 s."""
    timer = timeit.Timer(statement)
    number, _ = timer.autorange()
    return min(timer.repeat(repeat=repeat, number=number)) / number


def measure(call, phrases, repeat):
    """(analysis seconds, baseline seconds) for one pass over the phrases."""
    results = [call(p) for p in phrases]  # the warm-up pass
    blob = pickle.dumps(results, protocol=pickle.HIGHEST_PROTOCOL)
    del results
    if pickle.loads(blob) != [call(p) for p in phrases]:
        raise SystemExit("the unpickled results differ from the call's: the baseline is void")

    def analysis():
        for p in phrases:
            call(p)

    return best_seconds(analysis, repeat), best_seconds(lambda: pickle.loads(blob), repeat)


def print_rates(title, phrases, repeat):
    tokens = sum(len(kelvora.tokenize(p)) for p in phrases)
    print(f"{title}: {len(phrases)} phrases, {tokens} tokens")
    print(f"{'call':25} {'phrases/s':>11} {'us/phrase':>10} {'build-only us':>14} {'ratio':>7}")
    for name, call in CALLS.items():
        analysis, baseline = measure(call, phrases, repeat)
        n = len(phrases)
        print(f"{name:25} {n / analysis:11.0f} {analysis * 1e6 / n:10.2f}"
              f" {baseline * 1e6 / n:14.2f} {analysis / baseline:7.1f}")
    print()


def failures(phrases):
    """(call, phrase index, exception) for every call that raised."""
    failed = []
    for name, call in CALLS.items():
        for i, p in enumerate(phrases):
            try:
                call(p)
            except Exception as e:  # a failure on real text is the finding this reports
                failed.append((name, i, e))
    return failed


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--corpus", type=pathlib.Path, default=CORPUS,
                        help="tab-separated tweets with a header (default: %(default)s)")
    parser.add_argument("--repeat", type=int, default=5, help="timings per figure, best kept")
    parser.add_argument("--processes", type=int, default=3,
                        help="fresh interpreters per first-call timing, best kept")
    args = parser.parse_args()

    print(f"first call in a fresh interpreter (best of {args.processes}), then a second call:")
    for name, (first, second) in first_calls(args.processes).items():
        print(f"  {name:25} {first * 1e3:9.2f} ms  then {second * 1e6:8.1f} us")
    print()

    print_rates(f"{PHRASES.name}", read_phrases(PHRASES), args.repeat)

    if not args.corpus.is_file():
        print(f"corpus {args.corpus} not found: skipping the tweet figures")
        return 0
    tweets = read_corpus(args.corpus)
    failed = failures(tweets)
    print(f"{args.corpus.name}: {len(tweets)} tweets x {len(CALLS)} calls, {len(failed)} failed")
    for name, i, e in failed[:20]:
        print(f"  {name} on tweet {i + 1}: {type(e).__name__}: {e}")
    print()
    if failed:
        return 1
    print_rates(f"{args.corpus.name}", tweets, args.repeat)
    return 0


if __name__ == "__main__":
    sys.exit(main())
