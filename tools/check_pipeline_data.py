#!/usr/bin/env python3
"""Check the vocabulary documents of the companion pipeline in data/pipeline/.

Reads gazetteer.json, latin_words.json, arabizi_words.json, loans.json and
social.json (and the lexicon data/master.json, whose keys loans.json must not
repeat),
checks each against its schema and the entry rules (no empty strings, no
duplicates, NFC, no stray whitespace, Latin entries lower-case, each script in
its own lists), checks the documents against each other, prints their counts
and exits with status 1, listing every problem, when something is off:

    python tools/check_pipeline_data.py [--dir DIR] [--lexicon FILE] [--write]

--write rewrites the documents in their canonical layout (lists in code-point
order, four-space indentation, UTF-8 without escapes) before checking; it never
adds, drops or changes an entry.

Standard library only, Python 3.11 or later.
"""

import argparse
import html
import json
import re
import sys
import unicodedata
from pathlib import Path

REPO_ROOT = Path(__file__).resolve().parent.parent
DEFAULT_DIR = REPO_ROOT / "data" / "pipeline"

GAZETTEER_MEMBERS = ["first_names", "surnames", "places", "organisations",
                     "nationalities", "languages", "religions", "events"]
# Members whose entries name a person, a place or an organisation: a function
# word may never appear in them.
NAME_MEMBERS = ["first_names", "surnames", "places", "organisations"]
SCRIPTS = ["arabic", "latin"]
LATIN_LANGS = ["fr", "en", "es"]
LABELS = ["darija", "fr", "en", "es"]
ARABIZI_MEMBERS = ["words", "function_words", "function_words_arabic"]
SOCIAL_MEMBERS = ["html_entities", "line_break_tags"]

ENTITY_RE = re.compile(r"&(#[0-9]+|#x[0-9A-Fa-f]+|[A-Za-z][A-Za-z0-9]*);")
ARABIZI_RE = re.compile(r"[a-z0-9]*[a-z][a-z0-9]*")
LATIN_LETTER_RE = re.compile(r"[A-Za-z]")
# Letters, digits and the joiners that occur inside written words and names
# (l'islam, tan-tan, mcdonald's); anything else inside an entry is a typo.
LATIN_ENTRY_RE = re.compile(r"[^\W_]+(?:[ '’.-][^\W_]+)*")


def is_arabic_char(c):
    o = ord(c)
    return (0x0600 <= o <= 0x06FF or 0x0750 <= o <= 0x077F
            or 0x08A0 <= o <= 0x08FF or 0xFB50 <= o <= 0xFDFF
            or 0xFE70 <= o <= 0xFEFF)


class Checker:
    def __init__(self):
        self.problems = []

    def fail(self, where, what):
        self.problems.append(f"{where}: {what}")

    def strings(self, where, value, script, ordered=True):
        """Check one array of entries; returns its entries that are strings."""
        if not isinstance(value, list):
            self.fail(where, "must be an array of strings")
            return []
        seen = set()
        good = []
        for i, entry in enumerate(value):
            at = f"{where}[{i}]"
            if not isinstance(entry, str):
                self.fail(at, f"{entry!r} is not a string")
                continue
            good.append(entry)
            self.entry(at, entry, script)
            if entry in seen:
                self.fail(at, f"duplicate entry {entry!r}")
            seen.add(entry)
        if ordered and good != sorted(good):
            self.fail(where, "entries are not in code-point order "
                             "(--write puts them in order)")
        return good

    def entry(self, at, s, script):
        if s == "":
            self.fail(at, "empty string")
            return
        if unicodedata.normalize("NFC", s) != s:
            self.fail(at, f"{s!r} is not in NFC")
        if s != s.strip() or "  " in s or any(c.isspace() and c != " " for c in s):
            self.fail(at, f"{s!r} has stray whitespace")
        if script == "latin":
            if s != s.lower():
                self.fail(at, f"{s!r} is not lower-case")
            if any(is_arabic_char(c) for c in s):
                self.fail(at, f"{s!r} holds Arabic letters in a Latin list")
            elif not LATIN_ENTRY_RE.fullmatch(s):
                self.fail(at, f"{s!r} holds a character that is not part of a word")
        elif script == "arabic":
            if LATIN_LETTER_RE.search(s):
                self.fail(at, f"{s!r} holds Latin letters in an Arabic list")
            if not any(is_arabic_char(c) for c in s):
                self.fail(at, f"{s!r} has no Arabic letter")
        elif script == "arabizi":
            if not ARABIZI_RE.fullmatch(s):
                self.fail(at, f"{s!r} is not lower-case ASCII letters and digits")

    def members(self, where, doc, names):
        if not isinstance(doc, dict):
            self.fail(where, "must be a JSON object")
            return False
        missing = [m for m in names if m not in doc]
        extra = [m for m in doc if m not in names]
        if missing:
            self.fail(where, "missing member(s) " + ", ".join(missing))
        if extra:
            self.fail(where, "unknown member(s) " + ", ".join(extra))
        return not missing


def load(checker, path):
    try:
        text = path.read_text(encoding="utf-8")
    except OSError as e:
        checker.fail(path.name, f"cannot be read: {e.strerror}")
        return None, None
    try:
        return json.loads(text), text
    except json.JSONDecodeError as e:
        checker.fail(path.name, f"line {e.lineno} column {e.colno}: {e.msg}")
        return None, None


def canonical(name, doc):
    """The document with its lists in order; entries are left as they are."""
    def ordered(v):
        return sorted(v) if isinstance(v, list) and all(isinstance(x, str) for x in v) else v
    if not isinstance(doc, dict):
        return doc
    if name == "latin_words.json":
        out = {k: ordered(v) for k, v in doc.items() if k != "ambiguous"}
        amb = doc.get("ambiguous")
        if isinstance(amb, dict):
            out["ambiguous"] = {
                w: (sorted(v, key=lambda l: LABELS.index(l) if l in LABELS else len(LABELS))
                    if isinstance(v, list) and all(isinstance(x, str) for x in v) else v)
                for w, v in sorted(amb.items())}
        elif "ambiguous" in doc:
            out["ambiguous"] = amb
        return out
    if name == "gazetteer.json":
        return {m: ({s: ordered(x) for s, x in v.items()} if isinstance(v, dict) else v)
                for m, v in doc.items()}
    return {k: ordered(v) for k, v in doc.items()}


def dump(doc):
    return json.dumps(doc, ensure_ascii=False, indent=4) + "\n"


def check_gazetteer(c, doc):
    where = "gazetteer.json"
    names = {"arabic": set(), "latin": set()}
    counts = {}
    if not c.members(where, doc, GAZETTEER_MEMBERS):
        return names, counts
    # Each spelling has one type: a string in two members would make the
    # entity type depend on the order in which the code consults them.
    member_of = {"arabic": {}, "latin": {}}
    for m in GAZETTEER_MEMBERS:
        at = f"{where} {m}"
        if not c.members(at, doc[m], SCRIPTS):
            continue
        for script in SCRIPTS:
            entries = c.strings(f"{at}.{script}", doc[m][script], script)
            counts[(m, script)] = len(entries)
            if m in NAME_MEMBERS:
                names[script].update(entries)
            for e in entries:
                member_of[script].setdefault(e, []).append(m)
    for script in SCRIPTS:
        for e, ms in sorted(member_of[script].items()):
            if len(set(ms)) > 1:
                c.fail(where, f"{e!r} is in more than one member ({', '.join(dict.fromkeys(ms))})")
    return names, counts


def check_latin_words(c, doc):
    where = "latin_words.json"
    owner = {}
    if not c.members(where, doc, LATIN_LANGS + ["ambiguous"]):
        return owner
    for lang in LATIN_LANGS:
        for w in c.strings(f"{where} {lang}", doc[lang], "latin"):
            owner.setdefault(w, []).append(lang)
    amb = doc["ambiguous"]
    if not isinstance(amb, dict):
        c.fail(f"{where} ambiguous", "must be an object of word to labels")
        return owner
    if list(amb) != sorted(amb):
        c.fail(f"{where} ambiguous", "keys are not in code-point order "
                                     "(--write puts them in order)")
    for w, labels in amb.items():
        at = f"{where} ambiguous[{w!r}]"
        c.entry(at, w, "latin")
        owner.setdefault(w, []).append("ambiguous")
        if not isinstance(labels, list) or len(labels) < 2:
            c.fail(at, "must list at least two labels "
                       "(a word of one language belongs in that language's list)")
            continue
        if any(l not in LABELS for l in labels):
            c.fail(at, f"labels must be among {', '.join(LABELS)}")
        elif len(set(labels)) != len(labels):
            c.fail(at, "repeats a label")
        elif labels != sorted(labels, key=LABELS.index):
            c.fail(at, f"labels must be in the order {', '.join(LABELS)}")
    for w, where_found in owner.items():
        if len(where_found) > 1:
            c.fail(where, f"{w!r} is in more than one of "
                          f"{', '.join(where_found)}")
    return owner


def check_arabizi(c, doc):
    where = "arabizi_words.json"
    out = {"words": set(), "function_words": set(), "function_words_arabic": set()}
    if not c.members(where, doc, ARABIZI_MEMBERS):
        return out
    out["words"] = set(c.strings(f"{where} words", doc["words"], "arabizi"))
    out["function_words"] = set(c.strings(f"{where} function_words",
                                          doc["function_words"], "arabizi"))
    out["function_words_arabic"] = set(c.strings(
        f"{where} function_words_arabic", doc["function_words_arabic"], "arabic"))
    for w in sorted(out["function_words"] - out["words"]):
        c.fail(f"{where} function_words", f"{w!r} is not in words")
    return out


def check_social(c, doc):
    where = "social.json"
    if not c.members(where, doc, SOCIAL_MEMBERS):
        return 0, 0
    ents = doc["html_entities"]
    if not isinstance(ents, dict):
        c.fail(f"{where} html_entities", "must be an object of entity to text")
        ents = {}
    for key, value in ents.items():
        at = f"{where} html_entities[{key!r}]"
        if not ENTITY_RE.fullmatch(key):
            c.fail(at, "is not an HTML character reference such as &amp; or &#39;")
            continue
        if not isinstance(value, str) or value == "":
            c.fail(at, "must map to a non-empty string")
            continue
        decoded = html.unescape(key)
        # A no-break space is read as a plain space so that it separates tokens.
        if value != decoded and not (decoded.isspace() and value == " "):
            c.fail(at, f"maps to {value!r}, but it stands for {decoded!r}")
    tags = c.strings(f"{where} line_break_tags", doc["line_break_tags"], None,
                     ordered=False)
    for i, t in enumerate(tags):
        if not re.fullmatch(r"<br\s*/?>", t):
            c.fail(f"{where} line_break_tags[{i}]", f"{t!r} is not a <br> tag")
        elif t != t.lower():
            c.fail(f"{where} line_break_tags[{i}]", f"{t!r} is not lower-case")
    return len(ents), len(tags)


LOAN_LANGS = ["fr", "en", "es"]
CATEGORIES = ["adjectives_expressions", "administration_official", "clothing_fashion",
              "colors_descriptions", "common_descriptions", "common_verbs", "education_school",
              "family_relationships", "food_kitchen", "functional_grammar", "health_medicine",
              "home_household", "money_commerce", "nature_animals", "numbers_quantities",
              "slang_fillers", "sports_recreation", "technology_digital", "time_expressions",
              "time_weather", "transportation_vehicles", "work_professions"]
SENSE_MEMBERS = ["lang", "latin_word", "prob", "category"]


def check_loans(c, doc, lexicon_keys):
    """loans.json: keys in Arabic script that the built-in lexicon lacks, each with one to
    four loanword senses in the lexicon's schema. Returns the count per language."""
    where = "loans.json"
    counts = {l: 0 for l in LOAN_LANGS}
    if not isinstance(doc, dict):
        c.fail(where, "must be an object of key to senses")
        return counts
    if list(doc) != sorted(doc):
        c.fail(where, "keys are not in code-point order (--write fixes it)")
    for key, senses in doc.items():
        at = f"{where}[{key!r}]"
        if not key or key != key.strip() or unicodedata.normalize("NFC", key) != key:
            c.fail(at, "key is empty, padded or not NFC")
        if not all(is_arabic_char(ch) for ch in key):
            c.fail(at, "key is not written in Arabic letters alone")
        if key in lexicon_keys:
            c.fail(at, "is a key of data/master.json already")
        if not isinstance(senses, list) or not 1 <= len(senses) <= 4:
            c.fail(at, "must hold one to four senses")
            continue
        share = round(100.0 / len(senses), 2)
        for i, sense in enumerate(senses):
            sat = f"{at}[{i}]"
            if not isinstance(sense, dict) or list(sense) != SENSE_MEMBERS:
                c.fail(sat, f"must have the members {', '.join(SENSE_MEMBERS)} in this order")
                continue
            if sense["lang"] not in LOAN_LANGS:
                c.fail(sat, f"lang must be one of {', '.join(LOAN_LANGS)}")
            else:
                counts[sense["lang"]] += 1
            lw = sense["latin_word"]
            if not isinstance(lw, str) or not lw or lw != lw.strip():
                c.fail(sat, "latin_word must be the source word")
            if sense["prob"] != share:
                c.fail(sat, f"prob must be {share}, the senses' even share")
            if sense["category"] not in CATEGORIES:
                c.fail(sat, f"category {sense['category']!r} is none of the lexicon's")
    return counts


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--dir", type=Path, default=DEFAULT_DIR,
                    help="folder holding the five documents (default: data/pipeline)")
    ap.add_argument("--lexicon", type=Path, default=REPO_ROOT / "data" / "master.json",
                    help="the built-in lexicon, whose keys loans.json must not repeat")
    ap.add_argument("--write", action="store_true",
                    help="rewrite the documents in canonical layout first")
    args = ap.parse_args(argv)
    c = Checker()
    files = ["gazetteer.json", "latin_words.json", "arabizi_words.json", "loans.json", "social.json"]
    docs = {}
    for name in files:
        doc, text = load(c, args.dir / name)
        if doc is None:
            continue
        if args.write and name != "social.json":
            text = dump(dict(sorted(doc.items())) if name == "loans.json" and isinstance(doc, dict)
                        else canonical(name, doc))
            (args.dir / name).write_text(text, encoding="utf-8")
            doc = json.loads(text)
        if text != dump(doc):
            c.fail(name, "layout differs from four-space indented UTF-8 without "
                         "escapes and one final newline (--write fixes it)")
        docs[name] = doc

    names, gz_counts = ({"arabic": set(), "latin": set()}, {})
    if "gazetteer.json" in docs:
        names, gz_counts = check_gazetteer(c, docs["gazetteer.json"])
    owner = check_latin_words(c, docs["latin_words.json"]) if "latin_words.json" in docs else {}
    az = (check_arabizi(c, docs["arabizi_words.json"]) if "arabizi_words.json" in docs
          else {"words": set(), "function_words": set(), "function_words_arabic": set()})
    social = check_social(c, docs["social.json"]) if "social.json" in docs else (0, 0)
    lexicon_doc, _ = load(c, args.lexicon)
    loans = (check_loans(c, docs["loans.json"], set(lexicon_doc or {})) if "loans.json" in docs
             else {l: 0 for l in LOAN_LANGS})

    # Across documents: an Arabizi word is never labelled as one other
    # language alone, and a function word is never a name.
    for w, found in sorted(owner.items()):
        langs = [l for l in found if l != "ambiguous"]
        if w in az["words"] and langs:
            c.fail("latin_words.json", f"{w!r} is an Arabizi word but listed under "
                   f"{langs[0]}; list it in ambiguous with darija")
    amb = docs.get("latin_words.json", {}).get("ambiguous", {})
    if isinstance(amb, dict):
        for w, labels in sorted(amb.items()):
            if isinstance(labels, list) and "darija" in labels and w not in az["words"]:
                c.fail("latin_words.json", f"ambiguous {w!r} says darija but is not "
                       "in arabizi_words.json words")
    for w in sorted(az["function_words"] & names["latin"]):
        c.fail("gazetteer.json", f"function word {w!r} is listed as a name")
    for w in sorted(az["function_words_arabic"] & names["arabic"]):
        c.fail("gazetteer.json", f"function word {w!r} is listed as a name")

    print("gazetteer.json")
    for m in GAZETTEER_MEMBERS:
        if (m, "arabic") in gz_counts:
            print(f"  {m:<14} arabic {gz_counts[(m, 'arabic')]:>5}   "
                  f"latin {gz_counts[(m, 'latin')]:>5}")
    if "latin_words.json" in docs and isinstance(docs["latin_words.json"], dict):
        lw = docs["latin_words.json"]
        print("latin_words.json")
        for k in LATIN_LANGS + ["ambiguous"]:
            if isinstance(lw.get(k), (list, dict)):
                print(f"  {k:<10} {len(lw[k]):>5}")
        if isinstance(amb, dict):
            with_darija = sum(1 for v in amb.values() if isinstance(v, list) and "darija" in v)
            print(f"  ambiguous with darija {with_darija:>5}")
    print("arabizi_words.json")
    for k in ARABIZI_MEMBERS:
        print(f"  {k:<22} {len(az[k]):>5}")
    print("loans.json")
    print("  " + "   ".join(f"{l} {loans[l]:>4}" for l in LOAN_LANGS))
    print("social.json")
    print(f"  html_entities {social[0]:>5}   line_break_tags {social[1]:>3}")
    shared = sorted(w for w in set(owner) | az["words"] if w in names["latin"])
    print(f"Latin-script words that are also names (context decides): {len(shared)}"
          + (f" ({', '.join(shared)})" if shared else ""))

    if c.problems:
        print(f"\n{len(c.problems)} problem(s):")
        for p in c.problems:
            print("  " + p)
        return 1
    print("\nall checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
