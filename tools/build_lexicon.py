#!/usr/bin/env python3
"""Merge the lexicon authoring files into data/master.json.

Each authoring file is UTF-8 TSV without a header, one row per sense:

    key<TAB>lang<TAB>latin_word<TAB>category

latin_word is "-" for Darija senses (it becomes null).  The rows of a key
with several senses are adjacent and in sense order.  A key belongs to
exactly one file; a key found in two files is an error, because silently
keeping one of them would drop senses someone wrote on purpose.

The probability of a sense is not authored: the senses of a key share 100
evenly, so it is derived here from the number of senses.

Usage: build_lexicon.py FILE.tsv [FILE.tsv ...] [-o OUTPUT]
       build_lexicon.py --export FILE.tsv [-o DOCUMENT]

--export writes the document (data/master.json, or -o) back out as one authoring file, so an
edit can be made on rows and the document rebuilt from it.
"""

import argparse
import json
import sys
from pathlib import Path

REPO_ROOT = Path(__file__).resolve().parent.parent
DEFAULT_OUTPUT = REPO_ROOT / "data" / "master.json"

LANGS = ("darija", "fr", "en", "es")
CATEGORIES = (
    "technology_digital", "food_kitchen", "transportation_vehicles",
    "health_medicine", "common_descriptions", "administration_official",
    "home_household", "clothing_fashion", "adjectives_expressions",
    "sports_recreation", "functional_grammar", "time_weather",
    "family_relationships", "common_verbs", "education_school",
    "work_professions", "money_commerce", "nature_animals", "slang_fillers",
    "colors_descriptions", "numbers_quantities", "time_expressions",
)
# Written out rather than computed: 100/3 must appear as 33.33 in the document.
PROB_BY_SENSES = {1: 100.0, 2: 50.0, 3: 33.33, 4: 25.0}


class BuildError(Exception):
    pass


def read_authoring_file(path):
    """Return {key: [(lang, latin_word, category), ...]} in file order."""
    senses = {}
    errors = []
    last_key = None
    text = Path(path).read_text(encoding="utf-8")
    for lineno, line in enumerate(text.split("\n"), start=1):
        if line == "":
            continue
        where = f"{path}:{lineno}"
        fields = line.split("\t")
        if len(fields) != 4:
            errors.append(f"{where}: expected 4 tab-separated fields, found {len(fields)}")
            continue
        key, lang, latin, category = fields
        if key == "" or key != key.strip():
            errors.append(f"{where}: empty key or key with surrounding white space: {key!r}")
        if lang not in LANGS:
            errors.append(f"{where}: unknown lang {lang!r}")
        if category not in CATEGORIES:
            errors.append(f"{where}: unknown category {category!r}")
        if lang == "darija" and latin != "-":
            errors.append(f"{where}: a darija sense has latin_word {latin!r}, expected '-'")
        if lang != "darija" and latin in ("-", ""):
            errors.append(f"{where}: a {lang} sense needs its source word")
        if key in senses and key != last_key:
            errors.append(f"{where}: the senses of {key!r} are not adjacent")
        senses.setdefault(key, []).append((lang, None if latin == "-" else latin, category))
        last_key = key
    for key, rows in senses.items():
        if len(rows) not in PROB_BY_SENSES:
            errors.append(f"{path}: {key!r} has {len(rows)} senses (1 to 4 allowed)")
    if errors:
        raise BuildError("\n".join(errors))
    return senses


def merge(paths):
    merged = {}
    origin = {}
    clashes = []
    for path in paths:
        for key, rows in read_authoring_file(path).items():
            if key in merged:
                clashes.append(f"{key!r} is in both {origin[key]} and {path}")
                continue
            merged[key] = rows
            origin[key] = path
    if clashes:
        raise BuildError("keys present in two files:\n" + "\n".join(clashes))
    document = {}
    # sorted() on str compares code points, which is the order the document keeps.
    for key in sorted(merged):
        rows = merged[key]
        prob = PROB_BY_SENSES[len(rows)]
        document[key] = [
            {"lang": lang, "latin_word": latin, "prob": prob, "category": category}
            for lang, latin, category in rows
        ]
    return document


def render(document):
    # No sort_keys: it would also reorder the members of each entry.
    return json.dumps(document, ensure_ascii=False, indent=4) + "\n"


def export(document_path, tsv_path):
    document = json.loads(Path(document_path).read_text(encoding="utf-8"))
    rows = []
    for key, senses in document.items():
        for sense in senses:
            latin = sense["latin_word"] if sense["latin_word"] is not None else "-"
            rows.append("\t".join((key, sense["lang"], latin, sense["category"])))
    Path(tsv_path).write_text("\n".join(rows) + "\n", encoding="utf-8", newline="\n")
    print(f"wrote {tsv_path}: {len(document)} keys, {len(rows)} entries")


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("files", nargs="*", help="authoring TSV files")
    parser.add_argument("-o", "--output", default=str(DEFAULT_OUTPUT),
                        help=f"the document written (or, with --export, read); default {DEFAULT_OUTPUT}")
    parser.add_argument("--export", metavar="FILE.tsv",
                        help="write the document as one authoring file instead of building it")
    args = parser.parse_args(argv)
    if args.export:
        if args.files:
            parser.error("--export takes no authoring files")
        export(args.output, args.export)
        return 0
    if not args.files:
        parser.error("no authoring files given")
    try:
        document = merge(args.files)
    except (BuildError, OSError, UnicodeDecodeError) as exc:
        print(f"build_lexicon: {exc}", file=sys.stderr)
        return 1
    text = render(document)
    Path(args.output).write_text(text, encoding="utf-8", newline="\n")
    entries = sum(len(v) for v in document.values())
    print(f"wrote {args.output}: {len(document)} keys, {entries} entries")
    return 0


if __name__ == "__main__":
    sys.exit(main())
