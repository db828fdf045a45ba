"""Throughput of kelvora.run_ner, with result-building baselines beside it.

Run: python bench/bench_ner.py [FILE]   (with kelvora installed)

FILE, if given, is a tab-separated corpus whose first column holds one phrase per line (the first
line is a header); otherwise a small built-in set of phrases is used. Prints phrases per second
for run_ner and, as baselines, for tokenize (the cheapest native call that also builds one dict
per token) and for rebuilding run_ner's result in pure Python (the cost of the result objects
alone). A second table runs run_ner on long repetitive phrases of 10,000 and 100,000 tokens:
the time per token should stay flat, the pipeline being linear in the number of tokens.
"""
import sys
import time

import kelvora

BUILT_IN = [
    "سيدي محمد بن علي ساكن ف زنقة 12 الورد حدا مستشفى ابن سينا الجامعي",
    "مشيت مع محمد وأمين لعيد الأضحى ف الدار البيضاء و رجعنا للرباط ب 300 درهم",
    "خدام ف شركة أطلس من 2015 و كنقرا ف مدرسة الوطنية ديال التجارة",
    "الحاج عمر شرا 3 كيلو د اللحم من سوق الأحد الساعة 10:30",
    "الفقيه بن صالح و سيدي سليمان و بني ملال كلهم ف المغرب",
    "wach nta mzyan lyoum ? ana ghadi ntsna 10 dqayq",
    "هاد الشي بزاف و الناس عيات من الغلا و الحكومة ساكتة",
    "عيطو ليا على 0612345678 ولا صيفطو ل a.b@gmail.com",
    "بالمغربي و العربية و الفرنساوية كنهضرو كاملين",
    "الدكتورة فاطمة الزهراء ف مصحة الشفاء ف حي السلام رقم 5",
]

LONG = {
    '"سيدي محمد " ...': "سيدي محمد ",
    '"زنقة 12 الورد " ...': "زنقة 12 الورد ",
    '"محمد " ...': "محمد ",
    '"الدار البيضاء " ...': "الدار البيضاء ",
    '"شركة " ...': "شركة ",
    '"3 دراهم " ...': "3 دراهم ",
    "built-in phrases": " ".join(BUILT_IN) + " ",
}


def read_corpus(path):
    with open(path, encoding="utf-8") as f:
        next(f, None)
        return [line.split("\t", 1)[0].rstrip("\n") for line in f if line.strip()]


def rebuild(result):
    """A copy of run_ner's result made of new Python objects, key by key."""
    return {
        "entities": [
            {
                "text": str(e["text"]),
                "entity_type": str(e["entity_type"]),
                "start": int(e["start"]),
                "end": int(e["end"]),
                "token_indices": list(e["token_indices"]),
                "confidence": float(e["confidence"]),
            }
            for e in result["entities"]
        ],
        "tokens": [
            {"token": str(t["token"]), "index": int(t["index"]), "ner_tag": t["ner_tag"]}
            for t in result["tokens"]
        ],
    }


def rate(function, items, seconds=1.5):
    """Items per second of function over the list, repeated for at least `seconds`."""
    count = 0
    start = time.perf_counter()
    while True:
        for item in items:
            function(item)
        count += len(items)
        elapsed = time.perf_counter() - start
        if elapsed >= seconds:
            return count / elapsed


def best_time(function, arg, repeat=3):
    best = float("inf")
    for _ in range(repeat):
        start = time.perf_counter()
        function(arg)
        best = min(best, time.perf_counter() - start)
    return best


def main():
    phrases = read_corpus(sys.argv[1]) if len(sys.argv) > 1 else BUILT_IN
    if not phrases:
        sys.exit("no phrases read")
    results = [kelvora.run_ner(p) for p in phrases]  # loads every table outside the timings
    tokens = sum(len(r["tokens"]) for r in results)
    entities = sum(len(r["entities"]) for r in results)
    print(f"phrases: {len(phrases)}  tokens: {tokens}  entities: {entities}")
    print(f"{'call':36} {'phrases/s':>12} {'us/phrase':>10}")
    for name, function, items in [
        ("run_ner", kelvora.run_ner, phrases),
        ('analyze(mode="ner")', lambda p: kelvora.analyze(p, mode="ner"), phrases),
        ('run_ner(labels=["PERSON"])', lambda p: kelvora.run_ner(p, labels=["PERSON"]), phrases),
        ("baseline: tokenize", kelvora.tokenize, phrases),
        ("baseline: rebuild result in Python", rebuild, results),
    ]:
        r = rate(function, items)
        print(f"{name:36} {r:12.0f} {1e6 / r:10.1f}")

    print()
    print(f"{'long phrase':26} {'tokens':>8} {'seconds':>9} {'ns/token':>9}")
    for name, unit in LONG.items():
        unit_tokens = len(kelvora.tokenize(unit))
        for n in (10_000, 100_000):
            phrase = unit * (n // unit_tokens)
            t = best_time(kelvora.run_ner, phrase)
            count = len(kelvora.tokenize(phrase))
            print(f"{name:26} {count:8d} {t:9.4f} {t * 1e9 / count:9.0f}")


if __name__ == "__main__":
    main()
