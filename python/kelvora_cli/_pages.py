"""Standalone HTML pages of the entities or the language spans of many phrases.

The highlighting is displaCy's (spaCy) in its manual mode, given the pipeline's offsets into the
original phrases. displaCy takes one direction for everything it renders at once, so every
phrase is rendered alone, in its own direction: right to left when Arabic script dominates.
"""

from __future__ import annotations

import html
import unicodedata
from collections.abc import Iterable, Sequence
from typing import Any, NamedTuple

# Language labels of code-switch spans and their colours; punctuation spans are not marked.
LANGUAGE_COLOURS = {"DARIJA": "#f4c95d", "FR": "#8ecae6", "EN": "#b5e48c", "ES": "#ffadad",
                    "NUM": "#d0d1ff", "OTHER": "#e0e0e0", "UNKNOWN": "#cccccc"}
UNMARKED_LANGUAGES = ("punct",)
ENTITY_COLOURS = {"PERSON": "#aa9cfc", "LOC": "#ff9561", "ORG": "#7aecec", "FACILITY": "#9cc9cc",
                  "EVENT": "#ffeb80", "MISC": "#c887fb", "URL": "#bfe1d9", "EMAIL": "#bfe1d9",
                  "PHONE": "#bfe1d9", "TIME": "#bfe1d9", "DATE": "#bfe1d9", "MONEY": "#e4e7d2",
                  "MEASURE": "#e4e7d2", "PERCENT": "#e4e7d2", "CARDINAL": "#e4e7d2",
                  "DECIMAL": "#e4e7d2", "ORDINAL": "#e4e7d2", "FRACTION": "#e4e7d2",
                  "ADDRESS": "#feca74"}

PAGE = """<!DOCTYPE html>
<html lang="und">
<head>
<meta charset="utf-8">
<title>{title}</title>
<style>
body {{ font-family: "Noto Sans", "Noto Sans Arabic", "DejaVu Sans", sans-serif; margin: 2rem; }}
.phrase {{ border-bottom: 1px solid #ddd; padding: 0.5rem 0 1rem; }}
.where {{ color: #666; font-size: 0.8em; direction: ltr; text-align: left; }}
.skipped {{ color: #a00; }}
</style>
</head>
<body>
<h1>{title}</h1>
<p>{summary}</p>
{blocks}
</body>
</html>
"""


class Rendered(NamedTuple):
    """One phrase of a page: where it came from, its text and the function's result (None for
    an input that could not be read)."""

    where: str
    text: str | None
    result: Any
    kept: Sequence[tuple[str, str]] = ()


def direction(text: str) -> str:
    """rtl when the text has more Arabic-script letters than Latin ones (on a tie, its first
    strong letter decides), otherwise ltr."""
    rtl = ltr = 0
    first = None
    for char in text:
        kind = unicodedata.bidirectional(char)
        if kind in ("AL", "R"):
            rtl += 1
            first = first or "rtl"
        elif kind == "L":
            ltr += 1
            first = first or "ltr"
    if rtl != ltr:
        return "rtl" if rtl > ltr else "ltr"
    return first or "ltr"


def require() -> None:
    """Raises ImportError with what to install when displaCy is missing."""
    _displacy()


def _displacy() -> Any:
    try:
        from spacy import displacy
        from spacy.displacy.templates import TPL_ENT, TPL_ENT_RTL
    except ImportError:
        raise ImportError("the pages are drawn with spaCy's displaCy: pip install 'kelvora[spacy]'") from None
    return displacy, TPL_ENT, TPL_ENT_RTL


def _spans(kind: str, result: Any) -> list[dict[str, Any]]:
    if kind == "ner":
        return [{"start": e["start"], "end": e["end"], "label": e["entity_type"]}
                for e in result["entities"]]
    return [{"start": s["start"], "end": s["end"], "label": s["lang"].upper()}
            for s in result["spans"] if s["lang"] not in UNMARKED_LANGUAGES]


def render_page(kind: str, phrases: Iterable[Rendered], title: str) -> str:
    """The page of all phrases: kind is "ner" (entities) or "codeswitch" (language spans)."""
    displacy, tpl_ltr, tpl_rtl = _displacy()
    colours = ENTITY_COLOURS if kind == "ner" else LANGUAGE_COLOURS
    blocks: list[str] = []
    marked = 0
    for phrase in phrases:
        heading = html.escape(" ".join([phrase.where, *(f"{name}={value}" for name, value in phrase.kept)]))
        if phrase.text is None:
            blocks.append(f'<div class="phrase skipped" dir="ltr"><div class="where">{heading}</div>'
                          "could not be read</div>")
            continue
        spans = _spans(kind, phrase.result)
        marked += len(spans)
        way = direction(phrase.text)
        markup = displacy.render(
            {"text": phrase.text, "ents": spans,
             "settings": {"direction": way, "lang": "ar" if way == "rtl" else "und"}},
            style="ent", manual=True, page=False, jupyter=False,
            options={"colors": colours, "template": tpl_rtl if way == "rtl" else tpl_ltr})
        lang = ' lang="ar"' if way == "rtl" else ""
        blocks.append(f'<div class="phrase" dir="{way}"{lang}><div class="where" dir="ltr">'
                      f"{heading}</div>{markup}</div>")
    what = "entities" if kind == "ner" else "language spans"
    summary = f"{len(blocks)} inputs, {marked} {what} marked"
    return PAGE.format(title=html.escape(title), summary=summary, blocks="\n".join(blocks))
