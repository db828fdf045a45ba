# Type information for the kelvora extension module. The module itself carries no docstrings,
# so the short descriptions and examples that editors show live here.
from collections.abc import Sequence
from typing import Literal, TypedDict, overload

__all__ = [
    "analyze",
    "run_ner",
    "run_codeswitch",
    "lookup",
    "normalize_arabic",
    "arabizi_to_arabic",
    "normalize",
    "tokenize",
    "detect_script",
    "__version__",
]

__version__: str

Script = Literal["arabic", "latin", "mixed", "unknown"]
Method = Literal["normalize_arabic", "arabizi_to_arabic", "mixed", "none"]
# The modes of analyze. The module treats any other string as "full"; the type admits only
# these, so that a misspelt mode ("NER", "Full") is reported instead of silently giving the
# full analysis.
Mode = Literal["full", "compact", "codeswitch", "ner"]
SemanticTag = Literal[
    "PUNCT", "EMAIL", "URL", "PHONE", "PERCENT", "DECIMAL", "CARDINAL",
    "DATE", "TIME", "MONEY", "MEASURE", "ADDRESS", "ORDINAL", "FRACTION",
]
# Languages of lexicon senses.
LexiconLanguage = Literal["darija", "fr", "en", "es"]
# Labels of code-switch detection: the lexicon's languages plus four classes of its own.
Language = Literal["darija", "fr", "en", "es", "num", "punct", "other", "unknown"]
EntityType = Literal[
    "PERSON", "LOC", "ORG", "FACILITY", "EVENT", "MISC",
    "URL", "TIME", "DATE", "MONEY", "PHONE", "EMAIL", "MEASURE",
    "DECIMAL", "ORDINAL", "PERCENT", "ADDRESS", "CARDINAL", "FRACTION",
]
# Names that analyze(..., fields=...) understands. The module skips any other name; the type
# refuses it.
FieldName = Literal[
    "token", "index", "char_offset", "entries", "stem", "semantic", "confidence",
    "lang", "latin", "category",
]

class Token(TypedDict):
    text: str
    is_punct: bool
    char_offset: int

class Entry(TypedDict):
    lang: LexiconLanguage
    latin_word: str | None
    prob: float
    category: str

class Stem(TypedDict):
    matched_stem: str
    stripped_prefix: str | None
    stripped_suffix: str | None
    normalized: bool

class TokenAnalysis(TypedDict):
    token: str
    index: int
    char_offset: int
    entries: list[Entry]
    stem: Stem | None
    semantic: SemanticTag | None
    confidence: float

class SelectedFields(TypedDict, total=False):
    """A token reduced to the fields named in ``analyze(..., fields=...)``."""

    token: str
    index: int
    char_offset: int
    entries: list[Entry]
    stem: Stem | None
    semantic: SemanticTag | None
    confidence: float
    lang: LexiconLanguage | None
    latin: str | None
    category: str | None

class CompactToken(TypedDict):
    token: str
    index: int
    lang: LexiconLanguage | None

class NormalizeResult(TypedDict):
    original: str
    normalized: str
    script: Script
    method: Method

class CodeSwitchSpan(TypedDict):
    text: str
    lang: Language
    start: int
    end: int

class CodeSwitchToken(TypedDict):
    token: str
    index: int
    lang: Language
    latin: str | None
    confidence: float

CodeSwitchStats = TypedDict(
    "CodeSwitchStats",
    {
        "darija": float,
        "fr": float,
        "en": float,
        "es": float,
        "num": float,
        "punct": float,
        "other": float,
        "unknown": float,
    },
)

class CodeSwitchResult(TypedDict):
    spans: list[CodeSwitchSpan]
    tokens: list[CodeSwitchToken]
    stats: CodeSwitchStats

class Entity(TypedDict):
    text: str
    entity_type: EntityType
    start: int
    end: int
    token_indices: list[int]
    confidence: float

class NerToken(TypedDict):
    token: str
    index: int
    ner_tag: EntityType | None

class NerResult(TypedDict):
    entities: list[Entity]
    tokens: list[NerToken]

class NerConfig(TypedDict, total=False):
    """The switches of ``run_ner``; a missing key means False. The module ignores any other
    key; the type refuses it, so that a misspelt switch is reported."""

    disable_lexicon: bool
    disable_morphology: bool
    disable_semantic: bool
    disable_temporal: bool
    disable_ner_triggers: bool

@overload
def analyze(
    phrase: str, mode: Literal["full"] | None = None, fields: None = None
) -> list[TokenAnalysis]:
    """Analyse every token of a phrase: lexicon senses, stem, semantic tag, confidence.

    ``mode`` picks the view: "full" (default), "compact", "codeswitch" (as ``run_codeswitch``)
    or "ner" (as ``run_ner``); any other string means "full". ``fields`` reduces each token of
    the full view to the named keys, in the order given.

    >>> [(t["token"], t["semantic"]) for t in analyze("3 دراهم ف الحانوت")]
    [('3', 'MONEY'), ('دراهم', 'MONEY'), ('ف', None), ('الحانوت', None)]
    """

@overload
def analyze(
    phrase: str, mode: Literal["full"] | None, fields: Sequence[FieldName]
) -> list[SelectedFields]: ...
@overload
def analyze(phrase: str, *, fields: Sequence[FieldName]) -> list[SelectedFields]: ...
@overload
def analyze(
    phrase: str, mode: Literal["compact"], fields: Sequence[FieldName] | None = None
) -> list[CompactToken]: ...
@overload
def analyze(
    phrase: str, mode: Literal["codeswitch"], fields: Sequence[FieldName] | None = None
) -> CodeSwitchResult: ...
@overload
def analyze(
    phrase: str, mode: Literal["ner"], fields: Sequence[FieldName] | None = None
) -> NerResult: ...
@overload
def analyze(
    phrase: str, mode: Mode | None = None, fields: Sequence[FieldName] | None = None
) -> list[TokenAnalysis] | list[SelectedFields] | list[CompactToken] | CodeSwitchResult | NerResult:
    ...

def run_ner(
    phrase: str,
    labels: Sequence[EntityType] | None = None,
    config: NerConfig | None = None,
) -> NerResult:
    """Find named entities and numeric and temporal expressions.

    ``labels`` keeps only entities (and token tags) of the listed types; ``config`` switches
    stages off, e.g. ``{"disable_temporal": True}``.

    >>> result = run_ner("سيدي محمد بن علي ف الدار البيضاء")
    >>> [(e["text"], e["entity_type"]) for e in result["entities"]]
    [('سيدي محمد بن علي', 'PERSON'), ('الدار البيضاء', 'LOC')]
    """

def run_codeswitch(phrase: str) -> CodeSwitchResult:
    """Label every token with its language, and give language spans and percentages.

    >>> run_codeswitch("salam, labas")["tokens"][1]
    {'token': ',', 'index': 1, 'lang': 'punct', 'latin': None, 'confidence': 1.0}
    """

def lookup(word: str) -> TokenAnalysis:
    """Look one word up in the built-in lexicon, directly or after stripping clitics and affixes.

    >>> lookup("الحانوت")["stem"]  # doctest: +NORMALIZE_WHITESPACE
    {'matched_stem': 'حانوت', 'stripped_prefix': 'ال', 'stripped_suffix': None,
     'normalized': False}
    """

def normalize_arabic(text: str) -> str:
    """Bring Arabic spelling to one form (alef variants, diacritics, tatweel and the like).

    >>> normalize_arabic("أنا")
    'انا'
    """

def arabizi_to_arabic(text: str) -> str:
    """Rewrite Arabizi (Latin letters and the digits 2, 3, 7, 9 ...) in Arabic script.

    >>> arabizi_to_arabic("bzaf")
    'بزاف'
    """

def normalize(text: str) -> NormalizeResult:
    """Detect the script and apply the matching preparation.

    >>> normalize("bzaf")
    {'original': 'bzaf', 'normalized': 'بزاف', 'script': 'latin', 'method': 'arabizi_to_arabic'}
    """

def tokenize(text: str) -> list[Token]:
    """Split a text into tokens with code-point offsets and a punctuation flag.

    >>> tokenize("salam, labas")  # doctest: +NORMALIZE_WHITESPACE
    [{'text': 'salam', 'is_punct': False, 'char_offset': 0},
     {'text': ',', 'is_punct': True, 'char_offset': 5},
     {'text': 'labas', 'is_punct': False, 'char_offset': 7}]
    """

def detect_script(text: str) -> Script:
    """Tell whether a text is in Arabic script, Latin letters, a mix, or has no letters.

    >>> detect_script("salam خويا")
    'mixed'
    """
