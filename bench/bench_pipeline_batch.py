"""The companion pipeline beside the fixed module, and its batch calls on threads.

Run: python bench/bench_pipeline_batch.py [FILE]   (with kelvora installed)

FILE, if given, is a tab-separated corpus whose first column holds one phrase per line (the
first line is a header); without it the shared AfriSenti tweets are used when they are found,
else a small built-in set of phrases. Prints, measured side by side in one run (best of five,
calls interleaved):
- per phrase, Pipeline.run_codeswitch + Pipeline.run_ner against kelvora.run_codeswitch +
  kelvora.run_ner on the same lines, and their ratio;
- Pipeline.run_ner_batch on 1, 2 and 4 threads, and the speed-up over one thread.
"""
import csv
import sys
import time
from pathlib import Path

import kelvora
from kelvora_pipeline import Pipeline

BUILT_IN = [
    "salam cv? ana f casa m3a sahbi Mohamed",
    "سيدي محمد بن علي ساكن ف زنقة 12 الورد حدا مستشفى ابن سينا الجامعي",
    "il a déserté son poste wach 3rfti chkoun howa",
    "zwin😍😍 &amp; bzaaaaf<br>wach 3lik a khoya",
    "مشيت مع محمد وأمين لعيد الأضحى ف الدار البيضاء و رجعنا للرباط ب 300 درهم",
    "khlst 200 dh f lhanout dyal l7ay",
] * 500

SHARED = Path(__file__).resolve().parents[2] / "shared" / "corpora" / "afrisenti-ary" / "train.tsv"


def phrases():
    path = Path(sys.argv[1]) if len(sys.argv) > 1 else SHARED
    if not path.is_file():
        return BUILT_IN, "built-in phrases"
    with open(path, newline="", encoding="utf-8") as f:
        rows = [row[0] for row in csv.reader(f, delimiter="\t", quoting=csv.QUOTE_NONE)][1:]
    return rows, path.name


def best(runs):
    return {name: min(times) for name, times in runs.items()}


def main():
    lines, source = phrases()
    p = Pipeline()
    calls = {
        "kelvora: run_codeswitch + run_ner": lambda: [(kelvora.run_codeswitch(x), kelvora.run_ner(x)) for x in lines],
        "Pipeline: run_codeswitch + run_ner": lambda: [(p.run_codeswitch(x), p.run_ner(x)) for x in lines],
    }
    for threads in (1, 2, 4):
        calls[f"Pipeline.run_ner_batch, {threads} thread(s)"] = lambda t=threads: p.run_ner_batch(lines, threads=t)
    for call in calls.values():
        call()  # warm-up: tables built
    runs = {name: [] for name in calls}
    for _ in range(5):
        for name, call in calls.items():
            start = time.perf_counter()
            call()
            runs[name].append(time.perf_counter() - start)
    times = best(runs)
    print(f"{len(lines)} phrases ({source})")
    for name, seconds in times.items():
        print(f"  {name:40s} {seconds / len(lines) * 1e6:8.1f} us/phrase")
    fixed = times["kelvora: run_codeswitch + run_ner"]
    print(f"  pipeline / fixed module: {times['Pipeline: run_codeswitch + run_ner'] / fixed:.2f}")
    one = times["Pipeline.run_ner_batch, 1 thread(s)"]
    for threads in (2, 4):
        print(f"  batch speed-up, {threads} threads: {one / times[f'Pipeline.run_ner_batch, {threads} thread(s)']:.2f}x")


if __name__ == "__main__":
    main()
