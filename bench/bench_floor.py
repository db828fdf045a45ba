"""Each call's time over its "floor", and beside the peers that do a part of the same work.

    python bench/bench_floor.py [--corpus TSV] [--runs N]

The floor of a call is pickle.loads of its own results: unpickling builds the identical lists,
dicts, strings and floats in C, with no analysis at all. A call's ratio is its time over that
floor, measured --runs times (each the best of seven timings of the call and of the floor,
taken in alternation; garbage collector off). Each of those measurements runs in an interpreter
of its own: unpickling a large result costs more in a process whose allocator has already built
and freed many of them, so measuring every call in one process would flatter the later calls.
The lines are bench/phrases.txt and, when present, the tweets of --corpus (by default
../shared/corpora/afrisenti-ary/train.tsv beside the repository).

Peers, each used only when it imports (pip install pyarabic nltk lingua-language-detector emoji;
pip install --no-deps camel-tools, of which only pure-Python parts are used):
  normalize_arabic  vs CAMeL Tools' dediac_ar + normalize_alef_ar, and str.upper
  tokenize          vs pyarabic's araby.tokenize, CAMeL's simple_word_tokenize, NLTK's
                    TweetTokenizer().tokenize
  run_codeswitch    vs lingua's detect_multiple_languages_of (Arabic, French, English,
                    Spanish; defaults; timed after a warm-up call)
A peer ratio above 1 means kelvora is that many times faster.
"""
import argparse
import csv
import pathlib
import pickle
import subprocess
import sys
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
    "tokenize": kelvora.tokenize,
    "analyze (full)": kelvora.analyze,
    "analyze compact": lambda p: kelvora.analyze(p, mode="compact"),
    "run_codeswitch": kelvora.run_codeswitch,
    "run_ner": kelvora.run_ner,
}
GOALS = {"tokenize": 0.9, "analyze (full)": 1.0, "analyze compact": 1.5, "run_codeswitch": 1.5,
         "run_ner": 1.5}


def read_phrases(path):
    with open(path, encoding="utf-8") as f:
        return [line.rstrip("\n") for line in f if line.strip()]


def read_corpus(path):
    with open(path, encoding="utf-8", newline="") as f:
        rows = csv.reader(f, delimiter="\t", quoting=csv.QUOTE_NONE)
        next(rows, None)
        return [row[0] for row in rows if row]


def best_seconds(function, repeat=5):
    timer = timeit.Timer(function)
    number, _ = timer.autorange()
    return min(timer.repeat(repeat=repeat, number=number)) / number


def over_lines(call, lines):
    def run():
        for line in lines:
            call(line)
    return run


def floor_ratio(call, lines, rounds=7):
    """(call seconds, floor seconds) for one pass over the lines. The two are timed in
    alternation, best of `rounds` each, so that a change in the machine's load between them
    does not tilt the ratio."""
    results = [call(line) for line in lines]
    blob = pickle.dumps(results, protocol=pickle.HIGHEST_PROTOCOL)
    if pickle.loads(blob) != results:
        raise SystemExit("the unpickled results differ from the call's: the floor is void")
    del results
    timers = [timeit.Timer(over_lines(call, lines)), timeit.Timer(lambda: pickle.loads(blob))]
    numbers = [timer.autorange()[0] for timer in timers]
    best = [float("inf"), float("inf")]
    for _ in range(rounds):
        for k, timer in enumerate(timers):
            best[k] = min(best[k], timer.timeit(numbers[k]) / numbers[k])
    return best[0], best[1]


def fresh_floor_ratio(name, kind, path):
    """floor_ratio of the call `name` over the lines of `path`, measured in a new interpreter."""
    out = subprocess.run([sys.executable, __file__, "--measure", name, "--kind", kind,
                          "--lines", str(path)], check=True, capture_output=True, text=True)
    call_seconds, floor_seconds = map(float, out.stdout.split())
    return call_seconds, floor_seconds


def read_lines(kind, path):
    return read_phrases(path) if kind == "phrases" else read_corpus(path)


def peers():
    """{kelvora call name: [(peer name, function of one line)]} for the peers that import."""
    found = {"normalize_arabic": [("str.upper", str.upper)], "tokenize": [], "run_codeswitch": []}
    try:
        from camel_tools.utils.dediac import dediac_ar
        from camel_tools.utils.normalize import normalize_alef_ar
        found["normalize_arabic"].append(
            ("CAMeL dediac_ar + normalize_alef_ar", lambda s: normalize_alef_ar(dediac_ar(s))))
    except Exception as e:  # an optional peer that does not import is left out
        print(f"  (CAMeL normalization not used: {type(e).__name__}: {e})")
    try:
        from pyarabic import araby
        found["tokenize"].append(("pyarabic araby.tokenize", araby.tokenize))
    except Exception as e:
        print(f"  (pyarabic not used: {type(e).__name__}: {e})")
    try:
        from camel_tools.tokenizers.word import simple_word_tokenize
        found["tokenize"].append(("CAMeL simple_word_tokenize", simple_word_tokenize))
    except Exception as e:
        print(f"  (CAMeL tokenizer not used: {type(e).__name__}: {e})")
    try:
        from nltk.tokenize import TweetTokenizer
        found["tokenize"].append(("NLTK TweetTokenizer", TweetTokenizer().tokenize))
    except Exception as e:
        print(f"  (NLTK not used: {type(e).__name__}: {e})")
    try:
        from lingua import Language, LanguageDetectorBuilder
        detector = LanguageDetectorBuilder.from_languages(
            Language.ARABIC, Language.FRENCH, Language.ENGLISH, Language.SPANISH).build()
        detector.detect_multiple_languages_of("warm up, salam")
        found["run_codeswitch"].append(("lingua detect_multiple_languages_of",
                                        detector.detect_multiple_languages_of))
    except Exception as e:
        print(f"  (lingua not used: {type(e).__name__}: {e})")
    return found


def report(title, kind, path, runs, peer_table):
    lines = read_lines(kind, path)
    print(f"{title}: {len(lines)} lines, {sum(map(len, lines)) / max(len(lines), 1):.0f} "
          "characters on average")
    print(f"  {'call':18} {'lines/s':>9}  ratio to the floor, {runs} runs{'':8} goal")
    for name in CALLS:
        measured = [fresh_floor_ratio(name, kind, path) for _ in range(runs)]
        rate = len(lines) / min(a for a, _ in measured)
        ratios = "  ".join(f"{a / f:5.2f}" for a, f in measured)
        worst = max(a / f for a, f in measured)
        mark = "ok" if worst <= GOALS[name] else "over"
        print(f"  {name:18} {rate:9.0f}  {ratios:30}  <= {GOALS[name]} {mark}")
    own = {"normalize_arabic": kelvora.normalize_arabic, "tokenize": kelvora.tokenize,
           "run_codeswitch": kelvora.run_codeswitch}
    for name, others in peer_table.items():
        mine = best_seconds(over_lines(own[name], lines))
        print(f"  {name}: {len(lines) / mine:9.0f} lines/s")
        # Lingua is far slower than the rest; a slice of the lines keeps the run short.
        for peer_name, peer in others:
            sample = lines if "lingua" not in peer_name else lines[: max(1, len(lines) // 10)]
            theirs = best_seconds(over_lines(peer, sample), repeat=3) * len(lines) / len(sample)
            print(f"    {peer_name:38} {len(lines) / theirs:9.0f} lines/s"
                  f"   kelvora is {theirs / mine:5.2f}x")
    print()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--corpus", type=pathlib.Path, default=CORPUS)
    parser.add_argument("--runs", type=int, default=3)
    # One measurement in this interpreter, for fresh_floor_ratio: prints the two seconds.
    parser.add_argument("--measure", choices=sorted(CALLS), help=argparse.SUPPRESS)
    parser.add_argument("--kind", choices=("phrases", "corpus"), help=argparse.SUPPRESS)
    parser.add_argument("--lines", type=pathlib.Path, help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.measure:
        print(*floor_ratio(CALLS[args.measure], read_lines(args.kind, args.lines)))
        return 0
    peer_table = peers()
    report(PHRASES.name, "phrases", PHRASES, args.runs, peer_table)
    if args.corpus.is_file():
        report(args.corpus.name, "corpus", args.corpus, args.runs, peer_table)
    else:
        print(f"corpus {args.corpus} not found: skipping the tweet figures")
    return 0


if __name__ == "__main__":
    sys.exit(main())
