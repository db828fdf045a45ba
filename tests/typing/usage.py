"""Typed use of kelvora, checked with ``mypy --strict`` against the installed package.

Each ``assert_type`` states what the stubs must give; each ``# type: ignore[...]`` marks a call
the stubs must refuse (``--strict`` reports an ignore that is not needed).
"""

from typing import assert_type

import kelvora
from kelvora import (
    CodeSwitchResult,
    CompactToken,
    Entity,
    EntityType,
    Language,
    NerConfig,
    NerResult,
    NormalizeResult,
    Script,
    SelectedFields,
    SemanticTag,
    Token,
    TokenAnalysis,
)

phrase = "سيدي محمد بن علي ف الدار البيضاء"

# analyze: the result type follows the mode.
assert_type(kelvora.analyze(phrase), list[TokenAnalysis])
assert_type(kelvora.analyze(phrase, mode="full"), list[TokenAnalysis])
assert_type(kelvora.analyze(phrase, None, None), list[TokenAnalysis])
assert_type(kelvora.analyze(phrase, fields=["token", "lang"]), list[SelectedFields])
assert_type(kelvora.analyze(phrase, "full", ("token",)), list[SelectedFields])
assert_type(kelvora.analyze(phrase, mode="compact"), list[CompactToken])
assert_type(kelvora.analyze(phrase, "codeswitch"), CodeSwitchResult)
assert_type(kelvora.analyze(phrase, mode="ner", fields=["token"]), NerResult)


def any_mode(mode: kelvora.Mode | None) -> None:
    # A mode known only as one of the four gives the union of their results.
    wide = kelvora.analyze(phrase, mode)
    assert isinstance(wide, (list, dict))


any_mode("ner")

# Nested records keep their field types.
for token in kelvora.analyze(phrase):
    assert_type(token["semantic"], SemanticTag | None)
    for entry in token["entries"]:
        assert_type(entry["latin_word"], str | None)
    if token["stem"] is not None:
        assert_type(token["stem"]["matched_stem"], str)
for compact in kelvora.analyze(phrase, mode="compact"):
    assert_type(compact["lang"], kelvora.LexiconLanguage | None)

config: NerConfig = {"disable_temporal": True}
ner = kelvora.run_ner(phrase, labels=["PERSON", "LOC"], config=config)
assert_type(ner, NerResult)
first: Entity = ner["entities"][0] if ner["entities"] else {
    "text": "", "entity_type": "MISC", "start": 0, "end": 0, "token_indices": [],
    "confidence": 0.0}
assert_type(first["entity_type"], EntityType)
assert_type(ner["tokens"][0]["ner_tag"], EntityType | None)

switch = kelvora.run_codeswitch("salam, labas")
assert_type(switch["stats"]["darija"], float)
assert_type(switch["spans"][0]["lang"], Language)
assert_type(switch["tokens"][0]["latin"], str | None)

assert_type(kelvora.lookup(word="الحانوت"), TokenAnalysis)
assert_type(kelvora.tokenize(text="salam"), list[Token])
assert_type(kelvora.normalize("bzaf"), NormalizeResult)
assert_type(kelvora.normalize("bzaf")["method"], kelvora.Method)
assert_type(kelvora.detect_script("salam"), Script)
assert_type(kelvora.normalize_arabic("أنا"), str)
assert_type(kelvora.arabizi_to_arabic("bzaf"), str)
assert_type(kelvora.__version__, str)

# Calls the module refuses at run time are refused by the types as well.
kelvora.tokenize(None)  # type: ignore[arg-type]
kelvora.tokenize(b"x")  # type: ignore[arg-type]
kelvora.lookup(text="x")  # type: ignore[call-arg]
kelvora.analyze(phrase, mode=3)  # type: ignore[call-overload]
kelvora.run_ner(phrase, config={"disable_semantic": 1})  # type: ignore[arg-type]
kelvora.run_ner(phrase, labels=[1])  # type: ignore[list-item]
bad_mode: kelvora.Mode = "fast"  # type: ignore[assignment]

# Misspelt names that the module would take without a word (an unknown mode gives the full
# analysis, unknown labels, fields and switches are ignored) are refused by the types.
kelvora.analyze(phrase, mode="NER")  # type: ignore[call-overload]
kelvora.run_ner(phrase, labels=["PER"])  # type: ignore[list-item]
kelvora.analyze(phrase, fields=["tok"])  # type: ignore[list-item]
kelvora.run_ner(phrase, config={"disable_lexcon": True})  # type: ignore[arg-type]
kelvora.run_ner(phrase, None, {"any_other_key": False})  # type: ignore[arg-type]
# So are names held in plain str variables: narrow them to the Literal types first.
some_mode: str = "ner"
kelvora.analyze(phrase, some_mode)  # type: ignore[call-overload]

# The companion pipeline: the same records with offsets into the original phrase.
from kelvora_pipeline import Pipeline  # noqa: E402

pipeline = Pipeline(gazetteer={"places": ["casa"]})
pipeline_entities = pipeline.run_ner("ana f casa", labels=["LOC"])["entities"]
assert_type(pipeline_entities[0]["start"], int)
assert_type(pipeline.run_codeswitch("salam")["tokens"][0]["arabic"], str | None)
assert_type(pipeline.run_ner_batch(["salam"], threads=2), list[NerResult])
pipeline.run_ner("x", labels=["PER"])  # type: ignore[list-item]
