"""Records every function's results on a fixed set of texts, or compares a later build's against
such a record, so that a change meant to leave results alone can show that it did.

    python tools/record_results.py record OUT.pickle [--tweets DIR] [--generated N]
    python tools/record_results.py compare OUT.pickle [--tweets DIR] [--generated N]

The texts are the tweets of every *.tsv under --tweets (tab-separated, a header, the text in the
first column; by default ../shared/corpora/afrisenti-ary beside the repository, skipped when
absent), bench/phrases.txt, and --generated random texts drawn from a fixed seed: mixes of
Arabic letters and words, Arabizi, digits of both kinds, punctuation, web and e-mail
addresses, phone numbers, emoji, diacritics and odd separators. Each call's result is kept as
its repr(), which shows key order and every float exactly; compare reports the first
differences and exits 1 when there is one. The record belongs outside the repository.
"""
import argparse
import csv
import hashlib
import pathlib
import pickle
import random
import sys

import kelvora

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent
# The shared corpora sit beside the repository, or beside the folder of worktrees.
TWEETS = next((base / "shared" / "corpora" / "afrisenti-ary"
               for base in (ROOT.parent, ROOT.parent.parent) if (base / "shared").is_dir()),
              ROOT.parent / "shared" / "corpora" / "afrisenti-ary")
PHRASES = ROOT / "bench" / "phrases.txt"

LABEL_SETS = [("PERSON", "LOC"), ("CARDINAL", "MONEY", "DATE", "TIME"), ()]
CONFIGS = [{"disable_lexicon": True}, {"disable_morphology": True}, {"disable_semantic": True},
           {"disable_temporal": True}, {"disable_ner_triggers": True},
           {"disable_morphology": True, "disable_temporal": True}]
FIELD_SETS = [("token", "lang", "latin", "category"), ("stem", "confidence", "token", "stem"),
              ("entries", "semantic", "index", "char_offset", "nothing")]


def calls():
    """(name, function of one text) for every function and every mode and option kind."""
    out = [
        ("tokenize", kelvora.tokenize),
        ("normalize_arabic", kelvora.normalize_arabic),
        ("arabizi_to_arabic", kelvora.arabizi_to_arabic),
        ("detect_script", kelvora.detect_script),
        ("normalize", kelvora.normalize),
        ("lookup", kelvora.lookup),
        ("lookup per token", lambda t: [kelvora.lookup(x["text"]) for x in kelvora.tokenize(t)]),
        ("analyze", kelvora.analyze),
        ("analyze compact", lambda t: kelvora.analyze(t, mode="compact")),
        ("analyze codeswitch", lambda t: kelvora.analyze(t, mode="codeswitch")),
        ("analyze ner", lambda t: kelvora.analyze(t, mode="ner")),
        ("run_codeswitch", kelvora.run_codeswitch),
        ("run_ner", kelvora.run_ner),
    ]
    for k, fields in enumerate(FIELD_SETS):
        out.append((f"analyze fields {k}", lambda t, f=fields: kelvora.analyze(t, fields=f)))
    for k, labels in enumerate(LABEL_SETS):
        out.append((f"run_ner labels {k}", lambda t, lb=labels: kelvora.run_ner(t, labels=lb)))
    for k, config in enumerate(CONFIGS):
        out.append((f"run_ner config {k}", lambda t, c=config: kelvora.run_ner(t, config=c)))
    return out


ARABIC_WORDS = ["السلام", "عليكم", "الدار", "البيضاء", "سيدي", "محمد", "بن", "علي", "ف", "الحانوت",
                "دراهم", "درهم", "كيلو", "الساعة", "ديال", "بزاف", "والله", "مزيان", "فالمغرب",
                "بالدار", "وليدات", "كتاب", "لمدرسة", "شارع", "يناير", "الاثنين", "نص", "ربع",
                "الأول", "إلى", "آش", "مدينة", "طنجة", "مراكش", "أكادير", "جامعة", "مستشفى"]
ARABIZI_WORDS = ["salam", "3likom", "kidayr", "labas", "l7amdolilah", "mzyan", "khoya", "wach",
                 "bghit", "nta", "ana", "dyal", "bezaf", "3afak", "sa7bi", "9alb", "chokran",
                 "merci", "bonjour", "hello", "the", "amigo", "casa", "rabat", "marrakech",
                 "ghadi", "ma3rftch", "tbarkllah", "7ta", "2ana", "5ir", "lbare7", "dirham",
                 "Mohamed", "Fatima", "MAROC", "Hassan", "sidi", "avenue", "rue"]
PIECES = [
    lambda r: str(r.randint(0, 3000)), lambda r: f"{r.randint(0, 99)}.{r.randint(0, 99)}",
    lambda r: f"{r.randint(0, 23)}:{r.randint(0, 59):02d}", lambda r: f"{r.randint(1, 99)}%",
    lambda r: "٠١٢٣٤٥٦٧٨٩"[r.randint(0, 9)] * r.randint(1, 4), lambda r: "۱۲۳",
    lambda r: r.choice(["06 12 34 56 78", "+212 6 61 23 45 67", "0712345678", "05-22-33-44-55",
                        "+33 1 23 45 67 89", "0(6)12345678", "06 12 34", "+2126612345678901"]),
    lambda r: r.choice(["www.hespress.com", "https://x.ma/a?b=1.", "http://", "www.-", "www.a",
                        "http://t.co/xyz!", "www..com", "hTTp://A.b"]),
    lambda r: r.choice(["a.b@gmail.com", "x@y", "@user", "a@b@c.d", "user@mail.co.ma.",
                        "n@a.1b", "m@x.com.", "أ@ب.كوم"]),
    lambda r: r.choice([",", ".", "!", "?", "،", "؛", "؟", "«", "»", "(", ")", "-", "'", '"',
                        "...", "!!!", "/", "\\", "`", "[", "]", "{", "}", ";", ":"]),
    lambda r: r.choice(["😂", "❤️", "👍🏽", "🇲🇦", "\u200d", "\u200f", "\ufeff", "ـ"]),
    lambda r: r.choice(["\u064b", "\u064e\u0651", "\u0670", "\u0652"]),
    lambda r: r.choice(["\t", "\n", "\r\n", "  ", "\u00a0", "\u2003", "\u3000"]),
    lambda r: r.choice(["\ufffd", "\x00", "\x7f", "ß", "É", "ﻻ", "ﷺ", "𝔸", "١٠:٣٠", "3.", ".5"]),
]


def generated(count, seed=20261218):
    rng = random.Random(seed)
    texts = []
    for _ in range(count):
        parts = []
        for _ in range(rng.randint(0, 14)):
            roll = rng.random()
            if roll < 0.3:
                word = rng.choice(ARABIC_WORDS)
                if rng.random() < 0.2:
                    word = rng.choice(["و", "ف", "ب", "ل", "ال", "لل", "فال", "بال"]) + word
                if rng.random() < 0.2:
                    word += rng.choice(["ها", "هم", "ك", "ي", "نا", "كم", "ات", "ين"])
                parts.append(word)
            elif roll < 0.55:
                word = rng.choice(ARABIZI_WORDS)
                if rng.random() < 0.15:
                    word = rng.choice(["l", "f", "b", "w", "el", "fl"]) + word
                parts.append(word)
            else:
                parts.append(rng.choice(PIECES)(rng))
        glue = rng.choice([" ", " ", " ", "", "  "])
        texts.append(glue.join(parts))
    return texts


def read_tweets(folder):
    texts = []
    if not folder.is_dir():
        return texts
    for path in sorted(folder.glob("*.tsv")):
        with open(path, encoding="utf-8", newline="") as f:
            rows = csv.reader(f, delimiter="\t", quoting=csv.QUOTE_NONE)
            next(rows, None)
            texts.extend(row[0] for row in rows if row)
    return texts


def texts_of(args):
    tweets = read_tweets(args.tweets)
    phrases = [line.rstrip("\n") for line in PHRASES.read_text(encoding="utf-8").splitlines()]
    return tweets + phrases + generated(args.generated) + ["", " ", "\t\n"]


def results(texts):
    """{call name: [repr of the result, or the exception's type and text, per text]}"""
    out = {}
    for name, call in calls():
        rows = []
        for t in texts:
            try:
                rows.append(repr(call(t)))
            except Exception as e:  # a raised error is a result to keep identical too
                rows.append(f"raised {type(e).__name__}: {e}")
        out[name] = rows
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("action", choices=["record", "compare"])
    parser.add_argument("record", type=pathlib.Path)
    parser.add_argument("--tweets", type=pathlib.Path, default=TWEETS)
    parser.add_argument("--generated", type=int, default=20000)
    args = parser.parse_args()
    texts = texts_of(args)
    got = results(texts)
    digest = hashlib.sha256(pickle.dumps(got)).hexdigest()[:16]
    if args.action == "record":
        args.record.write_bytes(pickle.dumps({"texts": texts, "results": got}))
        print(f"recorded {len(got)} calls x {len(texts)} texts into {args.record} ({digest})")
        return 0
    want = pickle.loads(args.record.read_bytes())
    if want["texts"] != texts:
        print("the texts differ from the record's: same --tweets and --generated?")
        return 1
    differences = 0
    for name, rows in want["results"].items():
        for k, (a, b) in enumerate(zip(rows, got[name])):
            if a != b:
                differences += 1
                if differences <= 10:
                    print(f"{name} on text {k} {texts[k]!r}:\n  was {a[:300]}\n  now {b[:300]}")
    print(f"compared {len(got)} calls x {len(texts)} texts: {differences} differences ({digest})")
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
