"""kelvora in spaCy: a tokenizer that builds a ``Doc`` from the companion pipeline's tokens, and
a component that sets ``doc.ents`` and per-token attributes from its analysis.

>>> import spacy
>>> nlp = spacy.blank("xx", config={"nlp": {"tokenizer": {"@tokenizers": "kelvora.Tokenizer.v1"}}})
>>> _ = nlp.add_pipe("kelvora")
>>> [(e.text, e.label_) for e in nlp("ana f casa m3a sahbi Mohamed").ents]
[('casa', 'LOC'), ('Mohamed', 'PERSON')]

Or in one call, with the user's own vocabularies: ``make_nlp(lexicon=[...], gazetteer=[...])``.

The text of every ``Doc`` is the phrase exactly: the gaps between kelvora's tokens (runs of
spaces, tabs, line breaks) become whitespace tokens the way spaCy's own tokenizer makes them.
Token attributes, all ``None`` on whitespace tokens and on text that kelvora does not count as
a token (``<br>``):

- ``token._.kelvora_index``: the index of the token among kelvora's tokens of the phrase;
- ``token._.kelvora_lang``: the token's language in the phrase (darija, fr, en, es, num,
  punct, other, unknown);
- ``token._.kelvora_semantic``: its semantic tag, or None;
- ``token._.kelvora_entries``: its lexicon entries (a list of dicts);
- ``token._.kelvora_arabic``: the Arabic-script reading that was analysed (for Arabizi, its
  Arabic spelling).

Both the tokenizer and the component take the pipeline's documents in their configuration:
``lexicon`` and ``gazetteer`` (lists of paths) and ``replace_lexicon``.
"""

from __future__ import annotations

import re
from collections.abc import Iterable, Sequence
from typing import Any

try:
    import spacy
    from spacy.language import Language
    from spacy.tokens import Doc, Span, Token
    from spacy.training import biluo_to_iob, offsets_to_biluo_tags
    from spacy.util import filter_spans
    from spacy.vocab import Vocab
except ImportError as exc:  # pragma: no cover - exercised only without spaCy
    raise ImportError("kelvora_spacy needs spaCy: pip install 'kelvora[spacy]'") from exc

from kelvora_pipeline import Pipeline

__all__ = ["COMPONENT", "TOKENIZER", "KelvoraComponent", "KelvoraTokenizer", "biluo_tags",
           "iob_tags", "make_nlp", "pipeline_for"]

COMPONENT = "kelvora"
TOKENIZER = "kelvora.Tokenizer.v1"
EXTENSIONS = ("kelvora_index", "kelvora_lang", "kelvora_semantic", "kelvora_entries", "kelvora_arabic")

_PIPELINES: dict[tuple[tuple[str, ...], tuple[str, ...], bool], Pipeline] = {}
_GAP_PIECES = re.compile(r"\s+|\S+")


def pipeline_for(lexicon: Iterable[str] | None = None, gazetteer: Iterable[str] | None = None,
                 replace_lexicon: bool = False) -> Pipeline:
    """The companion pipeline with these documents (paths), built once per process."""
    key = (tuple(lexicon or ()), tuple(gazetteer or ()), bool(replace_lexicon))
    pipeline = _PIPELINES.get(key)
    if pipeline is None:
        pipeline = _PIPELINES[key] = Pipeline(list(key[0]) or None, gazetteer=list(key[1]) or None,
                                              replace_lexicon=key[2])
    return pipeline


def _set_extensions() -> None:
    for name in EXTENSIONS:
        if not Token.has_extension(name):
            Token.set_extension(name, default=None)


class KelvoraTokenizer:
    """Makes a ``Doc`` of kelvora's tokens whose text is the phrase exactly."""

    def __init__(self, vocab: Vocab, pipeline: Pipeline | None = None) -> None:
        self.vocab = vocab
        self.pipeline = pipeline if pipeline is not None else pipeline_for()
        _set_extensions()

    def __call__(self, text: str) -> Doc:
        words: list[str] = []
        spaces: list[bool] = []
        indexes: list[tuple[int, int]] = []  # (Doc token, kelvora token)

        def gap(piece: str) -> None:
            # spaCy's convention: one plain space after a token is its trailing whitespace;
            # any other whitespace (and any text kelvora left out of its tokens) is a token.
            if piece.startswith(" ") and words and not spaces[-1] and not words[-1].isspace():
                spaces[-1] = True
                piece = piece[1:]
            for run in _GAP_PIECES.findall(piece):
                words.append(run)
                spaces.append(False)

        position = 0
        for number, token in enumerate(self.pipeline.tokenize(text)):
            start, end = token["char_offset"], token["end"]
            if start > position:
                gap(text[position:start])
            indexes.append((len(words), number))
            words.append(text[start:end])
            spaces.append(False)
            position = end
        if position < len(text):
            gap(text[position:])
        doc = Doc(self.vocab, words=words, spaces=spaces)
        for i, number in indexes:
            doc[i]._.kelvora_index = number
        return doc

    def pipe(self, texts: Iterable[str], batch_size: int = 1000) -> Iterable[Doc]:
        for text in texts:
            yield self(text)

    # The tokenizer holds nothing but its configuration, which spaCy saves with the pipeline.
    def to_bytes(self, **kwargs: Any) -> bytes:
        return b""

    def from_bytes(self, data: bytes, **kwargs: Any) -> KelvoraTokenizer:
        return self

    def to_disk(self, path: Any, **kwargs: Any) -> None:
        pass

    def from_disk(self, path: Any, **kwargs: Any) -> KelvoraTokenizer:
        return self


@spacy.registry.tokenizers(TOKENIZER)
def make_tokenizer(lexicon: Sequence[str] = (), gazetteer: Sequence[str] = (),
                   replace_lexicon: bool = False) -> Any:
    """The tokenizer for ``[nlp.tokenizer]`` in a spaCy configuration."""
    def create(nlp: Language) -> KelvoraTokenizer:
        return KelvoraTokenizer(nlp.vocab, pipeline_for(lexicon, gazetteer, replace_lexicon))
    return create


class KelvoraComponent:
    """Sets ``doc.ents`` from the pipeline's entities and the ``kelvora_*`` token attributes.

    Entities are placed by their character offsets; one that does not fall on token
    boundaries (a ``Doc`` made by another tokenizer) is widened to the tokens it touches, and
    where two overlap the longer one is kept, as ``doc.ents`` cannot overlap.
    """

    def __init__(self, pipeline: Pipeline, labels: Sequence[str] | None = None) -> None:
        self.pipeline = pipeline
        self._labels = list(labels) if labels else None
        _set_extensions()

    @property
    def labels(self) -> tuple[str, ...]:
        """The entity types kept; empty for all of them."""
        return tuple(self._labels or ())

    def __call__(self, doc: Doc) -> Doc:
        text = doc.text
        by_start = {token.idx: token for token in doc}
        analyses: list[Any] = self.pipeline.analyze(text)  # type: ignore[assignment]  # full mode
        for analysis in analyses:
            token = by_start.get(analysis["char_offset"])
            if token is None or token.idx + len(token) != analysis["end"]:
                continue
            token._.kelvora_semantic = analysis["semantic"]
            token._.kelvora_entries = analysis["entries"]
            token._.kelvora_arabic = analysis["arabic"]
            token._.kelvora_lang = analysis["lang"]
        # The language of a token in its phrase (neighbours decide a word that alone is
        # ambiguous) rather than the word's language alone.
        for switched in self.pipeline.run_codeswitch(text)["tokens"]:
            token = by_start.get(switched["start"])
            if token is not None and token.idx + len(token) == switched["end"]:
                token._.kelvora_lang = switched["lang"]
        spans: list[Span] = []
        for entity in self.pipeline.run_ner(text, labels=self._labels)["entities"]:
            span = (doc.char_span(entity["start"], entity["end"], label=entity["entity_type"])
                    or doc.char_span(entity["start"], entity["end"],
                                     label=entity["entity_type"], alignment_mode="expand"))
            if span is not None:
                spans.append(span)
        doc.ents = filter_spans(spans)
        return doc


@Language.factory(COMPONENT, default_config={"lexicon": [], "gazetteer": [],
                                             "replace_lexicon": False, "labels": []})
def make_component(nlp: Language, name: str, lexicon: list[str], gazetteer: list[str],
                   replace_lexicon: bool, labels: list[str]) -> KelvoraComponent:
    return KelvoraComponent(pipeline_for(lexicon, gazetteer, replace_lexicon), labels)


def make_nlp(lexicon: Sequence[str] = (), gazetteer: Sequence[str] = (),
             replace_lexicon: bool = False, labels: Sequence[str] = ()) -> Language:
    """A blank multilingual spaCy pipeline with kelvora's tokenizer and component."""
    documents = {"lexicon": list(lexicon), "gazetteer": list(gazetteer),
                 "replace_lexicon": bool(replace_lexicon)}
    nlp = spacy.blank("xx", config={"nlp": {"tokenizer": {"@tokenizers": TOKENIZER,
                                                          **documents}}})
    nlp.add_pipe(COMPONENT, config={**documents, "labels": list(labels)})
    return nlp


def biluo_tags(doc: Doc) -> list[str]:
    """BILUO tags of ``doc.ents``, one per token (``O`` outside, ``U-LOC`` a one-token LOC)."""
    return list(offsets_to_biluo_tags(
        doc, [(ent.start_char, ent.end_char, ent.label_) for ent in doc.ents]))


def iob_tags(doc: Doc) -> list[str]:
    """IOB tags of ``doc.ents``, one per token (``B-PERSON``, ``I-PERSON``, ``O``)."""
    return list(biluo_to_iob(biluo_tags(doc)))
