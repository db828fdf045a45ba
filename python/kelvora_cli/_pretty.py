"""Readable tables for ``--pretty``: the input on one line, then its result, then a blank line."""

from __future__ import annotations

import unicodedata
from typing import Any

INDENT = "  "


def _width(text: str) -> int:
    # Arabic diacritics and other combining marks take no column; wide East Asian
    # characters take two.
    width = 0
    for char in text:
        if unicodedata.category(char) in ("Mn", "Me", "Cf"):
            continue
        width += 2 if unicodedata.east_asian_width(char) in ("W", "F") else 1
    return width


def _cell(value: Any) -> str:
    if value is None:
        return "-"
    if isinstance(value, bool):
        return "yes" if value else "no"
    if isinstance(value, float):
        return f"{value:.2f}"
    if isinstance(value, dict) and "matched_stem" in value:
        return "+".join(part for part in (value["stripped_prefix"], value["matched_stem"],
                                          value["stripped_suffix"]) if part)
    if isinstance(value, list):
        if not value:
            return "-"
        if isinstance(value[0], dict) and "lang" in value[0]:
            # Lexicon senses: language and the loanword's source, if any.
            return ", ".join(entry["lang"] + (f":{entry['latin_word']}" if entry["latin_word"]
                                              else "") for entry in value)
        return ",".join(str(part) for part in value)
    return str(value)


def table(rows: list[dict[str, Any]], columns: list[str] | None = None) -> str:
    if columns is None:
        columns = list(rows[0]) if rows else []
    if not rows:
        return f"{INDENT}(none)\n"
    if not columns:
        return f"{INDENT}({len(rows)} tokens, no fields selected)\n"
    cells = [[_cell(row.get(column)) for column in columns] for row in rows]
    widths = [max(_width(text) for text in [column] + [line[i] for line in cells])
              for i, column in enumerate(columns)]

    def line(texts: list[str]) -> str:
        padded = [text + " " * (width - _width(text)) for text, width in zip(texts, widths)]
        return INDENT + "  ".join(padded).rstrip() + "\n"

    return line(columns) + "".join(line(texts) for texts in cells)


def render(phrase: str, result: Any) -> str:
    parts = [phrase + "\n"]
    if isinstance(result, str):
        parts.append(f"{INDENT}{result}\n")
    elif isinstance(result, list):
        parts.append(table(result))
    elif "entities" in result:
        parts.append(table(result["tokens"]))
        parts.append("entities:\n")
        parts.append(table(result["entities"]))
    elif "spans" in result:
        parts.append(table(result["tokens"]))
        parts.append("spans:\n")
        parts.append(table(result["spans"]))
        shares = [f"{lang} {share:.2f}%" for lang, share in result["stats"].items() if share]
        parts.append("stats: " + (", ".join(shares) or "-") + "\n")
    elif "original" in result:
        parts.extend(f"{INDENT}{key}: {value}\n" for key, value in result.items())
    else:
        # lookup: one token analysis, its senses spelled out below it
        parts.append(table([result], [key for key in result if key != "entries"]))
        parts.append("entries:\n")
        parts.append(table(result["entries"]))
    return "".join(parts) + "\n"


def skipped(where: str) -> str:
    return f"({where}: skipped)\n\n"
