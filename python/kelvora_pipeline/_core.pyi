# Type information for the pipeline's extension type. Records are those of the kelvora module
# (the entity records and spans are the very same types) with the fields the pipeline adds:
# every offset indexes the original phrase.
from collections.abc import Sequence
from typing import Self, TypedDict

import kelvora
from kelvora import (
    CodeSwitchSpan,
    CodeSwitchStats,
    EntityType,
    FieldName,
    Language,
    Mode,
    NerConfig,
    NerResult,
)

# The module's records, and what the pipeline adds to each.
class Token(kelvora.Token):
    end: int

class TokenAnalysis(kelvora.TokenAnalysis):
    end: int
    arabic: str | None  # the Arabic-script reading that was analysed
    lang: Language

class CodeSwitchToken(kelvora.CodeSwitchToken):
    start: int
    end: int
    arabic: str | None

class CodeSwitchResult(TypedDict):
    spans: list[CodeSwitchSpan]
    tokens: list[CodeSwitchToken]
    stats: CodeSwitchStats

class Pipeline:
    def __new__(cls, lexicons: Sequence[tuple[str, str]], gazetteers: Sequence[tuple[str, str]],
                replace_lexicon: bool) -> Self: ...
    def tokenize(self, text: str) -> list[Token]: ...
    def lookup(self, word: str) -> TokenAnalysis: ...
    def analyze(self, phrase: str, mode: Mode | None = None,
                fields: Sequence[FieldName] | None = None
                ) -> list[TokenAnalysis] | CodeSwitchResult | NerResult | list[dict[str, object]]: ...
    def run_codeswitch(self, phrase: str) -> CodeSwitchResult: ...
    def run_ner(self, phrase: str, labels: Sequence[EntityType] | None = None,
                config: NerConfig | None = None) -> NerResult: ...
    def run_ner_batch(self, phrases: Sequence[str], labels: Sequence[EntityType] | None = None,
                      config: NerConfig | None = None, threads: int | None = None) -> list[NerResult]: ...
    def run_codeswitch_batch(self, phrases: Sequence[str],
                             threads: int | None = None) -> list[CodeSwitchResult]: ...
