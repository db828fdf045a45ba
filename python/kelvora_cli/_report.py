"""A corpus report: languages per line and in all, entity types and the most frequent entities,
and the most frequent words that have no lexicon entry, as charts in one standalone page.

The charts are drawn by matplotlib as SVG with their text kept as text, so that the browser
shapes the Arabic words in them.
"""

from __future__ import annotations

import collections
import html
import io
from collections.abc import Sequence
from typing import Any

# The order of the languages in the charts, and their colours (those of the code-switch page).
LANGUAGES = ("darija", "fr", "en", "es", "num", "other", "unknown")
COLOURS = {"darija": "#f4c95d", "fr": "#8ecae6", "en": "#b5e48c", "es": "#ffadad",
           "num": "#d0d1ff", "other": "#a0a0a0", "unknown": "#606060"}
# A word with no lexicon entry is worth adding to a lexicon only when it is a Darija word (or
# an unknown one); names of the entities go to a name document instead.
UNKNOWN_WORD_LANGUAGES = ("darija", "unknown")


def phrase_summary(pipeline: Any, text: str) -> dict[str, Any]:
    """What the report needs of one phrase; runs where the analysis runs (worker processes)."""
    switched = pipeline.run_codeswitch(text)["tokens"]
    entities = pipeline.run_ner(text)["entities"]
    analyses = pipeline.analyze(text)
    in_entities = {i for entity in entities for i in entity["token_indices"]}
    languages = collections.Counter(t["lang"] for t in switched if t["lang"] in LANGUAGES)
    unknown = [a["token"].lower() for a, t in zip(analyses, switched)
               if not a["entries"] and t["lang"] in UNKNOWN_WORD_LANGUAGES
               and a["index"] not in in_entities]
    return {"languages": dict(languages),
            "entities": [[e["text"], e["entity_type"]] for e in entities],
            "unknown": unknown}


def require() -> None:
    """Raises ImportError with what to install when matplotlib is missing."""
    try:
        import matplotlib  # noqa: F401
    except ImportError:
        raise ImportError("the report draws with matplotlib: pip install 'kelvora[report]'") from None


class Report:
    """Gathers the summaries of all phrases, in input order, and renders the page."""

    def __init__(self, top: int) -> None:
        self.top = top
        self.lines: list[dict[str, int]] = []
        self.languages: collections.Counter[str] = collections.Counter()
        self.types: collections.Counter[str] = collections.Counter()
        self.entities: collections.Counter[tuple[str, str]] = collections.Counter()
        self.unknown: collections.Counter[str] = collections.Counter()
        self.skipped = 0

    def add(self, summary: dict[str, Any] | None) -> None:
        if summary is None:
            self.skipped += 1
            return
        self.lines.append(summary["languages"])
        self.languages.update(summary["languages"])
        for text, label in summary["entities"]:
            self.types[label] += 1
            self.entities[(text, label)] += 1
        self.unknown.update(summary["unknown"])

    def render(self) -> str:
        try:
            import matplotlib
            matplotlib.use("Agg")
            from matplotlib import pyplot
        except ImportError:
            raise ImportError("the report draws with matplotlib: pip install 'kelvora[report]'") from None
        with matplotlib.rc_context({"svg.fonttype": "none", "font.size": 11,
                                    "font.family": ["DejaVu Sans"]}):
            sections = [
                ("Languages in all", "share of all tokens, punctuation left out",
                 self._languages_in_all(pyplot)),
                ("Languages per line", "each bar one input line, sorted by its Darija share",
                 self._languages_per_line(pyplot)),
                ("Entity types", "number of entities of each type", self._bars(
                    pyplot, [(label, n) for label, n in self.types.most_common()], "#aa9cfc")),
                ("Most frequent entities", f"the {self.top} most frequent, with their type",
                 self._bars(pyplot, [(f"{text} ({label})", n)
                                     for (text, label), n in self.entities.most_common(self.top)],
                            "#ff9561")),
                ("Most frequent words with no lexicon entry",
                 f"the {self.top} most frequent Darija words that no lexicon knows: "
                 "candidates for a lexicon of your own",
                 self._bars(pyplot, self.unknown.most_common(self.top), "#8ecae6")),
            ]
        total = sum(self.languages.values())
        summary = (f"{len(self.lines)} lines, {total} tokens, {sum(self.types.values())} entities, "
                   f"{len(self.unknown)} different words with no lexicon entry"
                   + (f"; {self.skipped} lines could not be read" if self.skipped else ""))
        body = "\n".join(
            f'<section><h2>{html.escape(title)}</h2><p class="note">{html.escape(note)}</p>'
            f'<div class="chart">{svg}</div></section>'
            for title, note, svg in sections)
        return REPORT_PAGE.format(summary=html.escape(summary), body=body)

    def _languages_in_all(self, pyplot: Any) -> str:
        total = sum(self.languages.values())
        rows = [(lang, 100.0 * self.languages[lang] / total) for lang in LANGUAGES
                if self.languages[lang]] if total else []
        return self._bars(pyplot, rows, [COLOURS[lang] for lang, _ in rows], unit="%")

    def _languages_per_line(self, pyplot: Any) -> str:
        shares = []
        for line in self.lines:
            total = sum(line.values())
            shares.append({lang: 100.0 * line.get(lang, 0) / total if total else 0.0
                           for lang in LANGUAGES})
        shares.sort(key=lambda s: (-s["darija"], -s["fr"], -s["en"]))
        if not shares:
            return _empty(pyplot)
        figure, axes = pyplot.subplots(figsize=(9, 3.2))
        positions = range(len(shares))
        bottom = [0.0] * len(shares)
        for lang in LANGUAGES:
            heights = [s[lang] for s in shares]
            if any(heights):
                axes.bar(positions, heights, bottom=bottom, width=1.0, color=COLOURS[lang],
                         label=lang, linewidth=0)
                bottom = [b + h for b, h in zip(bottom, heights)]
        axes.set_xlim(-0.5, len(shares) - 0.5)
        axes.set_ylim(0, 100)
        axes.set_ylabel("% of the line's tokens")
        axes.set_xlabel("input lines")
        axes.set_xticks([])
        axes.legend(loc="upper left", bbox_to_anchor=(1.0, 1.0), frameon=False)
        return _svg(pyplot, figure)

    @staticmethod
    def _bars(pyplot: Any, rows: Sequence[tuple[str, float]], colour: Any, unit: str = "") -> str:
        if not rows:
            return _empty(pyplot)
        labels = [label for label, _ in rows][::-1]
        values = [value for _, value in rows][::-1]
        colours = colour[::-1] if isinstance(colour, list) else colour
        figure, axes = pyplot.subplots(figsize=(9, 0.5 + 0.32 * len(rows)))
        bars = axes.barh(range(len(rows)), values, color=colours)
        axes.set_yticks(range(len(rows)), labels)
        axes.bar_label(bars, labels=[f"{v:.1f}{unit}" if unit else f"{v:g}" for v in values],
                       padding=3)
        axes.set_xlim(0, max(values) * 1.15)
        if not unit:  # counts
            from matplotlib.ticker import MaxNLocator
            axes.xaxis.set_major_locator(MaxNLocator(integer=True))
        axes.spines[["top", "right"]].set_visible(False)
        return _svg(pyplot, figure)


def _empty(pyplot: Any) -> str:
    figure, axes = pyplot.subplots(figsize=(9, 0.8))
    axes.axis("off")
    axes.text(0.0, 0.5, "nothing to show", va="center")
    return _svg(pyplot, figure)


def _svg(pyplot: Any, figure: Any) -> str:
    buffer = io.StringIO()
    figure.savefig(buffer, format="svg", bbox_inches="tight")
    pyplot.close(figure)
    text = buffer.getvalue()
    return text[text.index("<svg"):]  # inline: without the XML declaration and doctype


REPORT_PAGE = """<!DOCTYPE html>
<html lang="und">
<head>
<meta charset="utf-8">
<title>kelvora corpus report</title>
<style>
body {{ font-family: "Noto Sans", "Noto Sans Arabic", "DejaVu Sans", sans-serif; margin: 2rem; }}
.note {{ color: #555; }}
.chart svg {{ max-width: 100%; height: auto; }}
</style>
</head>
<body>
<h1>kelvora corpus report</h1>
<p>{summary}</p>
{body}
</body>
</html>
"""
