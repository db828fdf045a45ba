#!/usr/bin/env python3
"""Coverage figures of the built-in lexicon, measured through kelvora itself.

Usage: python tools/lexicon_coverage.py [CORPUS_DIR [COMMENT_WORDS_DIR]]
(kelvora installed; CORPUS_DIR defaults to ../shared/corpora/afrisenti-ary and COMMENT_WORDS_DIR
to ../shared/corpora/comment-words beside the repository.)

Prints:
- the share of the distinct Arabic-script values of the Arabizi table that lookup finds
  (exactly or through prefix/suffix stripping);
- the share of the French, English and Spanish words of tools/latin_top300.tsv whose
  transliteration lookup finds;
- the share of Arabic-script word tokens of the corpus tweets that lookup finds (skipped when
  the corpus is not there);
- for each word-frequency list of COMMENT_WORDS_DIR (word<TAB>count rows under a header), the
  share of word tokens, each type weighted by its count, that lookup finds, and the most
  frequent types it does not find (skipped when the lists are not there).
"""
import csv
import json
import pathlib
import sys

import kelvora

ROOT = pathlib.Path(__file__).resolve().parent.parent


def found(word):
    return bool(kelvora.lookup(word)["entries"])


def share(hits, total):
    return f"{hits}/{total} = {100.0 * hits / max(total, 1):.1f}%"


def arabic_word(token):
    return not token["is_punct"] and any("\u0600" <= c <= "\u06ff" for c in token["text"])


def comment_word_coverage(directory, shown=40):
    files = sorted(directory.glob("*.tsv"))
    if not files:
        print("comment-word lists not found at", directory, "- skipped")
        return
    for path in files:
        total = hit = exact = 0
        missed = []
        with path.open(encoding="utf-8", newline="") as f:
            reader = csv.reader(f, delimiter="\t", quoting=csv.QUOTE_NONE)
            next(reader, None)
            for row in reader:
                if len(row) < 2:
                    continue
                word, count = row[0], int(row[1])
                total += count
                analysis = kelvora.lookup(word)
                if analysis["entries"]:
                    hit += count
                    exact += count if analysis["stem"] is None else 0
                else:
                    missed.append((count, word))
        print(f"{path.name}: word tokens found:", share(hit, total),
              f"(exact keys {100.0 * exact / max(total, 1):.1f}%)")
        missed.sort(key=lambda cw: (-cw[0], cw[1]))
        print("  most frequent not found:", " ".join(f"{w}:{c}" for c, w in missed[:shown]))


def main():
    table = json.loads((ROOT / "data" / "arabizi.json").read_text(encoding="utf-8"))
    values = sorted(set(table.values()))
    missing = [v for v in values if not found(v)]
    print("Arabizi table values found:", share(len(values) - len(missing), len(values)))
    print("  not found:", " ".join(missing))

    rows = list(csv.DictReader((ROOT / "tools" / "latin_top300.tsv").open(encoding="utf-8"),
                               delimiter="\t"))
    loans = [r["word"] for r in rows if r["class"] in ("fr", "en", "es")]
    hits = [w for w in loans if all(found(t["text"]) for t in kelvora.tokenize(kelvora.arabizi_to_arabic(w))
                                    if not t["is_punct"])]
    print("Latin top-300 loanwords whose transliteration is found:", share(len(hits), len(loans)))
    print("  found:", " ".join(f"{w}->{kelvora.arabizi_to_arabic(w)}" for w in hits))

    corpora = ROOT.parent / "shared" / "corpora"
    comment_words = pathlib.Path(sys.argv[2]) if len(sys.argv) > 2 else corpora / "comment-words"
    comment_word_coverage(comment_words)

    corpus = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else corpora / "afrisenti-ary"
    files = sorted(corpus.glob("*.tsv"))
    if not files:
        print("corpus not found at", corpus, "- token coverage skipped")
        return
    total = hit = exact = 0
    for path in files:
        with path.open(encoding="utf-8", newline="") as f:
            reader = csv.reader(f, delimiter="\t", quoting=csv.QUOTE_NONE)
            next(reader, None)
            for row in reader:
                if not row:
                    continue
                for token in kelvora.tokenize(row[0]):
                    if arabic_word(token):
                        total += 1
                        analysis = kelvora.lookup(token["text"])
                        if analysis["entries"]:
                            hit += 1
                            exact += analysis["stem"] is None
    print("Arabic-script word tokens of the tweets found:", share(hit, total),
          f"(exact keys {100.0 * exact / max(total, 1):.1f}%)")


if __name__ == "__main__":
    main()
