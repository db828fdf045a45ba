"""Timings of the lexicon: its first-use load, and lookup() on words that stop at different
stages of word analysis.

    python bench/bench_lookup.py [--loads N] [--repeat N]

The load is timed in fresh interpreters (the lexicon is loaded once per process), as the
first lookup() after import minus a later lookup() of the same word. Lookup times are the
best of several timeit runs, per call, including the building of the result dict.
"""
import argparse
import statistics
import subprocess
import sys
import textwrap
import timeit

import kelvora

# (label, word, confidence that proves the word takes the intended path)
WORDS = [
    ("key (exact match)", "بون", 1.0),
    ("article + key (first pass)", "الحانوت", 0.85),
    # ف + بون + ك: no first-pass candidate is a key; the second pass strips both.
    ("prefix + key + suffix (second pass)", "فبونك", 0.7),
    # Begins with فال and ف, ends in ة + ك: many candidates in both passes, none a key.
    ("no match (every candidate tried)", "فالظظظةك", 0.0),
]

LOAD_SCRIPT = textwrap.dedent("""
    import time
    t0 = time.perf_counter()
    import kelvora
    t1 = time.perf_counter()
    kelvora.lookup("بون")
    t2 = time.perf_counter()
    kelvora.lookup("بون")
    t3 = time.perf_counter()
    print(t1 - t0, (t2 - t1) - (t3 - t2))
""")


def time_loads(runs):
    imports, loads = [], []
    for _ in range(runs):
        out = subprocess.run([sys.executable, "-c", LOAD_SCRIPT], capture_output=True, text=True,
                             check=True).stdout.split()
        imports.append(float(out[0]))
        loads.append(float(out[1]))
    return imports, loads


def time_lookup(word, repeat):
    timer = timeit.Timer(lambda: kelvora.lookup(word))
    number, _ = timer.autorange()
    return min(timer.repeat(repeat=repeat, number=number)) / number


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--loads", type=int, default=15, help="fresh interpreters to time")
    parser.add_argument("--repeat", type=int, default=7, help="timeit runs per word")
    args = parser.parse_args()

    imports, loads = time_loads(args.loads)
    print(f"import kelvora:        median {statistics.median(imports) * 1e3:8.3f} ms"
          f"   min {min(imports) * 1e3:8.3f} ms   ({args.loads} processes)")
    print(f"lexicon first-use load: median {statistics.median(loads) * 1e3:8.3f} ms"
          f"   min {min(loads) * 1e3:8.3f} ms")

    kelvora.lookup("")  # load before timing lookups
    for label, word, confidence in WORDS:
        got = kelvora.lookup(word)["confidence"]
        if got != confidence:
            print(f"{label}: {word!r} has confidence {got}, not {confidence}, with this lexicon;"
                  " timing it anyway")
        print(f"lookup, {label:38s} {time_lookup(word, args.repeat) * 1e9:8.0f} ns  {word}")


if __name__ == "__main__":
    main()
