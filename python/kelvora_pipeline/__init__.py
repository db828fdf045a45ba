"""An open pipeline for real mixed-script Darija comments, beside the fixed ``kelvora`` module.

``Pipeline`` analyses Arabic script, Arabizi and mixed phrases with the built-in vocabularies
and the user's own: lexicon documents in the schema of kelvora's built-in lexicon, and name
documents with the members ``first_names``, ``surnames``, ``places``, ``organisations``,
``nationalities``, ``languages``, ``religions`` and ``events`` (each an array of names, or an
object with the arrays ``arabic`` and ``latin``). Every offset it returns indexes the original phrase.

>>> from kelvora_pipeline import Pipeline
>>> p = Pipeline()
>>> [(e["text"], e["entity_type"]) for e in p.run_ner("ana f casa m3a sahbi Mohamed")["entities"]]
[('casa', 'LOC'), ('Mohamed', 'PERSON')]

A pipeline is immutable, safe to share between threads, and pickles with the contents of its
documents, so worker processes need no files.
"""

from __future__ import annotations

import json
import os
from collections.abc import Iterable, Mapping
from typing import Any, Union

from ._core import Pipeline as _CorePipeline

__all__ = ["Pipeline", "read_document"]

Document = Union[str, "os.PathLike[str]", Mapping[str, Any]]


def read_document(document: Document) -> tuple[str, str]:
    """(name for messages, JSON text) of a path, a JSON string or a dict."""
    if isinstance(document, Mapping):
        return "<dict>", json.dumps(document, ensure_ascii=False)
    if isinstance(document, os.PathLike) or (
            isinstance(document, str) and not document.lstrip().startswith(("{", "["))):
        path = os.fspath(document)
        try:
            with open(path, encoding="utf-8") as f:
                return path, f.read()
        except OSError as exc:
            raise ValueError(f"{path}: cannot read the document: {exc.strerror or exc}") from exc
        except UnicodeDecodeError as exc:
            raise ValueError(f"{path}: not UTF-8 text (byte {exc.start + 1})") from exc
    if isinstance(document, str):
        return "<string>", document
    raise TypeError(f"a document is a path, a JSON string or a dict, not {type(document).__name__}")


def _documents(documents: Document | Iterable[Document] | None) -> tuple[tuple[str, str], ...]:
    if documents is None:
        return ()
    if isinstance(documents, (str, os.PathLike, Mapping)):
        documents = [documents]
    return tuple(read_document(d) for d in documents)


def _rebuild(lexicons: tuple[tuple[str, str], ...], gazetteers: tuple[tuple[str, str], ...],
             replace_lexicon: bool) -> Pipeline:
    return Pipeline._from_documents(lexicons, gazetteers, replace_lexicon)


class Pipeline(_CorePipeline):
    """The analysis of mixed-script comments.

    lexicon: one lexicon document or several (a path, a JSON string or a dict), added to the
        built-in lexicon (a key of the user's replaces the built-in senses of that key), or in
        its place with ``replace_lexicon=True``.
    gazetteer: one name document or several, added to the built-in names.

    A document that cannot be read raises ``ValueError`` naming it, the line and column and
    what is wrong; no pipeline is made then.
    """

    __slots__ = ("_lexicons", "_gazetteers", "_replace_lexicon")
    _lexicons: tuple[tuple[str, str], ...]
    _gazetteers: tuple[tuple[str, str], ...]
    _replace_lexicon: bool

    def __new__(cls, lexicon: Document | Iterable[Document] | None = None, *,
                gazetteer: Document | Iterable[Document] | None = None,
                replace_lexicon: bool = False) -> Pipeline:
        return cls._from_documents(_documents(lexicon), _documents(gazetteer), bool(replace_lexicon))

    @classmethod
    def _from_documents(cls, lexicons: tuple[tuple[str, str], ...],
                        gazetteers: tuple[tuple[str, str], ...], replace_lexicon: bool) -> Pipeline:
        self = super().__new__(cls, lexicons, gazetteers, replace_lexicon)
        self._lexicons = lexicons
        self._gazetteers = gazetteers
        self._replace_lexicon = replace_lexicon
        return self

    def __init__(self, *args: Any, **kwargs: Any) -> None:  # the work is done in __new__
        pass

    def __reduce__(self) -> tuple[Any, ...]:
        return _rebuild, (self._lexicons, self._gazetteers, self._replace_lexicon)

    def __repr__(self) -> str:
        names = [name for name, _ in self._lexicons + self._gazetteers]
        return f"Pipeline({', '.join(names)})" if names else "Pipeline()"
