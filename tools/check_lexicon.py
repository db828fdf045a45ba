#!/usr/bin/env python3
"""Check the built-in lexicon document data/master.json.

Prints the statistics of the document and compares each one with the shape
the module relies on; exits with status 1 and lists every difference when
something does not match.  Run it after every edit of the document:

    python tools/check_lexicon.py [PATH]

Standard library only, Python 3.11 or later.
"""

import json
import sys
from collections import Counter
from pathlib import Path

REPO_ROOT = Path(__file__).resolve().parent.parent
DEFAULT_PATH = REPO_ROOT / "data" / "master.json"

EXPECTED_KEYS = 2187
EXPECTED_ENTRIES = 2488
EXPECTED_MULTIPLICITY = {1: 1899, 2: 279, 3: 5, 4: 4}
EXPECTED_LANGS = {"fr": 1143, "darija": 800, "en": 300, "es": 245}
EXPECTED_CATEGORIES = {
    "technology_digital": 226, "food_kitchen": 198,
    "transportation_vehicles": 157, "health_medicine": 151,
    "common_descriptions": 137, "administration_official": 131,
    "home_household": 124, "clothing_fashion": 117,
    "adjectives_expressions": 114, "sports_recreation": 109,
    "functional_grammar": 106, "time_weather": 107,
    "family_relationships": 101, "common_verbs": 101,
    "education_school": 99, "work_professions": 97, "money_commerce": 92,
    "nature_animals": 87, "slang_fillers": 83, "colors_descriptions": 79,
    "numbers_quantities": 40, "time_expressions": 32,
}
# The senses of a key share 100 evenly; 100/3 is stored rounded to 33.33.
PROB_BY_SENSES = {1: 100.0, 2: 50.0, 3: 33.33, 4: 25.0}
EXPECTED_TWO_WORD_KEYS = 17
EXPECTED_HAMZA_PAIRS = 28
MEMBER_ORDER = ["lang", "latin_word", "prob", "category"]

# Rows that other parts of the module and its tests rely on, entry by entry.
TELLING_ROWS = {
    "آمي": [("fr", "ami", 100.0, "family_relationships")],
    "آش": [("darija", None, 50.0, "slang_fillers"),
           ("darija", None, 50.0, "functional_grammar")],
    "أبليكاسيون": [("fr", "application", 50.0, "technology_digital"),
                   ("en", "application", 50.0, "technology_digital")],
    "بزاف": [("darija", None, 33.33, "slang_fillers"),
             ("darija", None, 33.33, "common_descriptions"),
             ("darija", None, 33.33, "functional_grammar")],
    "بون": [("fr", "bon", 25.0, "adjectives_expressions"),
            ("fr", "bonne", 25.0, "adjectives_expressions"),
            ("fr", "bon", 25.0, "money_commerce"),
            ("fr", "pont", 25.0, "transportation_vehicles")],
    "پور فابور": [("es", "por favor", 100.0, "slang_fillers")],
}
# The walk-through phrase "3 دراهم ف الحانوت" needs the first three as keys
# and الحانوت reachable only by stripping the article.
REQUIRED_KEYS = ("دراهم", "ف", "حانوت")
FORBIDDEN_KEYS = ("الحانوت", "ابليكاسيون")

ALEF_HAMZA_ABOVE = "\u0623"
BARE_ALEF = "\u0627"


def is_arabic_char(ch):
    o = ord(ch)
    return (0x0600 <= o <= 0x06FF or 0x0750 <= o <= 0x077F or 0x08A0 <= o <= 0x08FF
            or 0xFB50 <= o <= 0xFDFF or 0xFE70 <= o <= 0xFEFF)


class JsonObject(list):
    """A JSON object kept as its (name, value) pairs, in document order.

    A dict would hide both what the check is about: member order and
    repeated names.
    """


def is_entry_array(value):
    return (isinstance(value, list) and not isinstance(value, JsonObject)
            and len(value) > 0 and all(isinstance(e, JsonObject) for e in value))


def parse(text, problems):
    """Parse the document keeping member order; None if it cannot be read."""
    decoder = json.JSONDecoder(object_pairs_hook=JsonObject)
    start = len(text) - len(text.lstrip(" \t\n\r"))
    try:
        root, end = decoder.raw_decode(text, start)
    except json.JSONDecodeError as exc:
        problems.append(f"document does not parse: {exc}")
        return None
    rest = text[end:]
    if rest.strip(" \t\n\r"):
        problems.append(f"trailing garbage after the root object: {rest.strip()[:40]!r}")
    if not isinstance(root, JsonObject):
        problems.append("root is not a JSON object")
        return None
    return root


def stat(label, value, expected, problems):
    mark = "ok" if value == expected else "DIFFERS"
    print(f"{label}: {value} (expected {expected}) {mark}")
    if value != expected:
        problems.append(f"{label}: {value}, expected {expected}")


def check_layout(text, root, problems):
    if "\\u" in text:
        problems.append("document contains \\u escapes; write UTF-8 text")
    keys = [k for k, _ in root]
    out_of_order = [(a, b) for a, b in zip(keys, keys[1:]) if not a < b]
    print(f"keys in ascending code-point order: {'yes' if not out_of_order else 'no'}")
    for a, b in out_of_order[:20]:
        problems.append(f"key order: {b!r} follows {a!r}")
    if len(out_of_order) > 20:
        problems.append(f"key order: {len(out_of_order) - 20} more keys out of order")
    member_errors = 0
    for key, value in root:
        if not is_entry_array(value):
            continue
        for entry in value:
            if [n for n, _ in entry] != MEMBER_ORDER:
                member_errors += 1
                if member_errors <= 20:
                    problems.append(f"{key!r}: entry members {[n for n, _ in entry]}, "
                                    f"expected {MEMBER_ORDER}")
    print(f"entries with members in the order {MEMBER_ORDER}: "
          f"{'all' if not member_errors else f'{member_errors} do not'}")
    # The canonical rendering fixes the indentation, the separators and the
    # float spelling; comparing with it catches every other layout slip.
    def plain(node):
        if isinstance(node, JsonObject):
            return {k: plain(v) for k, v in node}
        if isinstance(node, list):
            return [plain(v) for v in node]
        return node
    canonical = json.dumps(plain(root), ensure_ascii=False, indent=4) + "\n"
    # One final newline is what the builder writes; its absence is harmless.
    if text != canonical and text != canonical[:-1]:
        got, want = text.split("\n"), canonical.split("\n")
        line = next((i for i, (g, w) in enumerate(zip(got, want)) if g != w), min(len(got), len(want)))
        shown_got = got[line] if line < len(got) else "<end of file>"
        shown_want = want[line] if line < len(want) else "<end of file>"
        problems.append(f"layout differs from 4-space pretty printing at line {line + 1}: "
                        f"{shown_got!r}, expected {shown_want!r}")
        print("layout (4-space indentation): differs")
    else:
        print("layout (4-space indentation): ok")


def check(text):
    problems = []
    root = parse(text, problems)
    if root is None:
        return problems

    names = Counter(k for k, _ in root)
    for key, n in names.items():
        if n > 1:
            problems.append(f"key {key!r} occurs {n} times")

    lexicon = {}
    for key, value in root:
        entries = []
        if not is_entry_array(value):
            problems.append(f"{key!r}: value is not a non-empty array of entry objects")
            lexicon[key] = entries
            continue
        for entry in value:
            members = Counter(n for n, _ in entry)
            dup = [n for n, c in members.items() if c > 1]
            if dup:
                problems.append(f"{key!r}: duplicate member {dup}")
            fields = dict(entry)
            if set(fields) != set(MEMBER_ORDER):
                problems.append(f"{key!r}: entry members {sorted(fields)}, expected {MEMBER_ORDER}")
            entries.append(fields)
        lexicon[key] = entries

    all_entries = [e for es in lexicon.values() for e in es]
    stat("keys", len(lexicon), EXPECTED_KEYS, problems)
    stat("entries", len(all_entries), EXPECTED_ENTRIES, problems)
    multiplicity = Counter(len(es) for es in lexicon.values())
    stat("keys by number of entries", dict(sorted(multiplicity.items())), EXPECTED_MULTIPLICITY, problems)

    langs = Counter(e.get("lang") for e in all_entries)
    stat("entries by lang", dict(langs.most_common()), EXPECTED_LANGS, problems)
    bad_latin = []
    for key, es in lexicon.items():
        for e in es:
            latin = e.get("latin_word")
            if e.get("lang") == "darija":
                if latin is not None:
                    bad_latin.append(f"{key!r}: darija entry with latin_word {latin!r}")
            elif not isinstance(latin, str) or not latin.strip():
                bad_latin.append(f"{key!r}: {e.get('lang')} entry without a source word")
    stat("entries whose latin_word breaks 'null exactly for darija'", len(bad_latin), 0, problems)
    problems.extend(bad_latin[:50])

    categories = Counter(e.get("category") for e in all_entries)
    shown = {c: categories.get(c, 0) for c in EXPECTED_CATEGORIES}
    shown.update({c: n for c, n in categories.items() if c not in EXPECTED_CATEGORIES})
    print("entries by category:")
    for name, n in shown.items():
        want = EXPECTED_CATEGORIES.get(name, 0)
        print(f"    {name}: {n} (expected {want}) {'ok' if n == want else 'DIFFERS'}")
        if n != want:
            problems.append(f"category {name!r}: {n} entries, expected {want}")

    bad_prob = []
    for key, es in lexicon.items():
        want = PROB_BY_SENSES.get(len(es))
        for e in es:
            p = e.get("prob")
            if not isinstance(p, float) or p != want:
                bad_prob.append(f"{key!r}: prob {p!r} with {len(es)} entries, expected {want!r}")
    stat("entries whose prob is not the key's even share (float)", len(bad_prob), 0, problems)
    problems.extend(bad_prob[:50])

    bad_keys = []
    two_word = []
    for key in lexicon:
        words = key.split(" ")
        if not key or any(not w for w in words) or len(words) > 2:
            bad_keys.append(f"key {key!r}: empty, or spaces other than one between two words")
        elif not all(is_arabic_char(c) for c in key.replace(" ", "")):
            bad_keys.append(f"key {key!r}: not written in Arabic script")
        if len(words) == 2:
            two_word.append(key)
    stat("keys not in Arabic script or with stray spaces", len(bad_keys), 0, problems)
    problems.extend(bad_keys[:50])
    stat("two-word keys", len(two_word), EXPECTED_TWO_WORD_KEYS, problems)

    pairs = sorted(k for k in lexicon
                   if k.startswith(ALEF_HAMZA_ABOVE) and BARE_ALEF + k[1:] in lexicon)
    stat("keys with alef hamza whose bare-alef spelling is a key too", len(pairs), EXPECTED_HAMZA_PAIRS, problems)

    for key, rows in TELLING_ROWS.items():
        got = [(e.get("lang"), e.get("latin_word"), e.get("prob"), e.get("category"))
               for e in lexicon.get(key, [])]
        ok = got == rows and all(isinstance(e.get("prob"), float) for e in lexicon.get(key, []))
        print(f"telling row {key}: {'ok' if ok else 'DIFFERS'}")
        if not ok:
            problems.append(f"telling row {key!r}: {got if key in lexicon else 'missing'}, expected {rows}")
    for key in REQUIRED_KEYS:
        present = key in lexicon
        print(f"{key} is a key: {'yes' if present else 'NO'}")
        if not present:
            problems.append(f"{key!r} must be a key")
    for key in FORBIDDEN_KEYS:
        present = key in lexicon
        print(f"{key} is not a key: {'yes' if not present else 'NO'}")
        if present:
            problems.append(f"{key!r} must not be a key")

    check_layout(text, root, problems)
    return problems


def main(argv=None):
    argv = sys.argv[1:] if argv is None else argv
    path = Path(argv[0]) if argv else DEFAULT_PATH
    try:
        text = path.read_bytes().decode("utf-8")
    except (OSError, UnicodeDecodeError) as exc:
        print(f"check_lexicon: cannot read {path} as UTF-8: {exc}", file=sys.stderr)
        return 1
    print(f"checking {path}")
    problems = check(text)
    if problems:
        print(f"\n{len(problems)} difference(s):", file=sys.stderr)
        for p in problems:
            print(f"  - {p}", file=sys.stderr)
        return 1
    print("\nall checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
