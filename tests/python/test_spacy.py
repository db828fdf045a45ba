"""kelvora in spaCy: Docs whose text is the phrase, entities on the pipeline's character spans,
token attributes, the user's vocabularies, entity tags and the entry points."""
import importlib.util
import json
import subprocess
import sys

from hypothesis import given, settings, strategies as st
import pytest

import kelvora
from kelvora_pipeline import Pipeline

# spaCy is imported by the first test that needs it, not when the tests are collected: the
# memory measurements of the command's child processes start from this process's size.
pytestmark = pytest.mark.skipif(importlib.util.find_spec("spacy") is None,
                                reason="spaCy is not installed (pip install '.[spacy]')")

PIPELINE = Pipeline()


@pytest.fixture(scope="module")
def kelvora_spacy():
    import kelvora_spacy
    return kelvora_spacy


@pytest.fixture(scope="module")
def NLP(kelvora_spacy):  # noqa: N802 - the one pipeline of the module
    return kelvora_spacy.make_nlp()

PHRASES = [
    "سيدي محمد بن علي ف الدار البيضاء",
    "المغرب(مراكش",
    "ana f casa m3a sahbi Mohamed",
    "zwin😍😍 &amp; bzaaaaf<br>wach 3lik",
    "khlst 200 dh f 10:30 @user #casa",
    "wach nta f lmaghrib? الله يرضي عليك &#39;ok&#39;",
]
# Whitespace that is not one plain space after a token, at either end and between tokens.
TRICKY = [
    "", " ", "   ", "\t", "\n", " salam", "salam ", "salam  cv", "salam\tcv", "salam\r\ncv",
    "salam \n\n cv", "👍🏽  👍🏽", "\u00a0casa\u00a0", "&amp;&amp; x", "مرحبا   بيك\tف\nالمغرب",
]


def _words(doc):
    return [t.text for t in doc if t._.kelvora_index is not None]


@pytest.mark.parametrize("phrase", PHRASES + TRICKY)
def test_doc_text_is_the_phrase_and_tokens_are_kelvoras(NLP, phrase):
    doc = NLP(phrase)
    assert doc.text == phrase
    assert _words(doc) == [t["text"] for t in PIPELINE.tokenize(phrase)]
    # Every token sits where kelvora put it.
    starts = {t["char_offset"] for t in PIPELINE.tokenize(phrase)}
    assert {t.idx for t in doc if t._.kelvora_index is not None} == starts
    assert [t._.kelvora_index for t in doc if t._.kelvora_index is not None] == list(range(len(starts)))


@settings(max_examples=100, deadline=None)
@given(st.text(alphabet=st.sampled_from(list("3ab7 9ل ا،.:06-@w&;#<>😍\u200d \t\n\r\u00a0")),
               max_size=30))
def test_any_text_round_trips(NLP, phrase):
    doc = NLP.make_doc(phrase)
    assert doc.text == phrase
    assert _words(doc) == [t["text"] for t in PIPELINE.tokenize(phrase)]


def test_the_two_entities_of_a_darija_phrase(NLP):
    doc = NLP("سيدي محمد بن علي ف الدار البيضاء")
    assert [(e.text, e.label_, e.start_char, e.end_char) for e in doc.ents] == [
        ("سيدي محمد بن علي", "PERSON", 0, 16), ("الدار البيضاء", "LOC", 19, 32)]


@pytest.mark.parametrize("phrase", PHRASES)
def test_entities_are_the_pipelines(NLP, phrase):
    doc = NLP(phrase)
    expected = [(e["start"], e["end"], e["entity_type"]) for e in PIPELINE.run_ner(phrase)["entities"]]
    assert [(e.start_char, e.end_char, e.label_) for e in doc.ents] == expected


@pytest.mark.parametrize("phrase", PHRASES)
def test_token_attributes(NLP, phrase):
    doc = NLP(phrase)
    words = [t for t in doc if t._.kelvora_index is not None]
    analyses = PIPELINE.analyze(phrase)
    switched = PIPELINE.run_codeswitch(phrase)["tokens"]
    assert len(words) == len(analyses) == len(switched)
    for token, analysis, lang in zip(words, analyses, switched):
        assert token._.kelvora_entries == analysis["entries"]
        assert token._.kelvora_semantic == analysis["semantic"]
        assert token._.kelvora_arabic == analysis["arabic"]
        assert token._.kelvora_lang == lang["lang"]
    for token in doc:
        if token._.kelvora_index is None:
            assert (token._.kelvora_lang, token._.kelvora_entries, token._.kelvora_arabic) == (None, None, None)


@pytest.mark.parametrize("word", ["sahbi", "m3a", "3lik"])
def test_arabizi_tokens_carry_their_arabic_spelling(NLP, word):
    token = NLP(f"ana {word}")[1]
    assert token.text == word
    assert kelvora.detect_script(token._.kelvora_arabic) == "arabic"


NAMES = {"places": {"arabic": ["تيزنيت الجديدة"], "latin": ["tiznit jdida"]}}
LEXICON = {"ولفة": [{"lang": "darija", "latin_word": None, "prob": 100, "category": "slang_fillers"}]}


def test_user_vocabularies_from_the_configuration(NLP, kelvora_spacy, tmp_path):
    names, lexicon = tmp_path / "names.json", tmp_path / "lexicon.json"
    names.write_text(json.dumps(NAMES, ensure_ascii=False), encoding="utf-8")
    lexicon.write_text(json.dumps(LEXICON, ensure_ascii=False), encoding="utf-8")
    nlp = kelvora_spacy.make_nlp(lexicon=[str(lexicon)], gazetteer=[str(names)])
    phrase = "mchit l tiznit jdida, ولفة"
    assert [(e.text, e.label_) for e in nlp(phrase).ents] == [("tiznit jdida", "LOC")]
    assert ("tiznit jdida", "LOC") not in [(e.text, e.label_) for e in NLP(phrase).ents]
    assert nlp(phrase)[-1]._.kelvora_entries[0]["category"] == "slang_fillers"
    assert NLP(phrase)[-1]._.kelvora_entries == []


def test_labels_keep_only_those_types(NLP, kelvora_spacy):
    nlp = kelvora_spacy.make_nlp(labels=["LOC"])
    assert [e.label_ for e in nlp("ana f casa m3a sahbi Mohamed").ents] == ["LOC"]
    assert {e.label_ for e in NLP("ana f casa m3a sahbi Mohamed").ents} == {"LOC", "PERSON"}


@pytest.mark.parametrize("phrase", PHRASES + ["salam  Mohamed\tf casa"])
def test_iob_and_biluo_tags_follow_the_entities_tokens(NLP, kelvora_spacy, phrase):
    doc = NLP(phrase)
    words = [t.i for t in doc if t._.kelvora_index is not None]  # kelvora's token index -> Doc token index
    expected_iob = ["O"] * len(doc)
    expected_biluo = ["O"] * len(doc)
    for entity in PIPELINE.run_ner(phrase)["entities"]:
        first, *rest = [words[i] for i in entity["token_indices"]]
        label = entity["entity_type"]
        inside = range(first, rest[-1] + 1) if rest else [first]
        for i in inside:
            expected_iob[i] = f"I-{label}"
            expected_biluo[i] = f"I-{label}"
        expected_iob[first] = f"B-{label}"
        if rest:
            expected_biluo[first], expected_biluo[rest[-1]] = f"B-{label}", f"L-{label}"
        else:
            expected_biluo[first] = f"U-{label}"
    assert kelvora_spacy.iob_tags(doc) == expected_iob
    assert kelvora_spacy.biluo_tags(doc) == expected_biluo


ENTRY_POINTS = """
import json, sys, tempfile, spacy
nlp = spacy.blank("xx", config={"nlp": {"tokenizer": {"@tokenizers": "kelvora.Tokenizer.v1"}}})
nlp.add_pipe("kelvora")
path = tempfile.mkdtemp()
nlp.to_disk(path)
loaded = spacy.load(path)
print(json.dumps([[(e.start_char, e.end_char, e.label_) for e in n(sys.argv[1]).ents]
                  for n in (nlp, loaded)]))
"""


def test_factories_are_found_through_entry_points():
    # A fresh interpreter that never imports kelvora_spacy itself.
    phrase = "ana f casa m3a sahbi Mohamed"
    done = subprocess.run([sys.executable, "-c", ENTRY_POINTS, phrase], capture_output=True,
                          text=True, check=True)
    made, loaded = json.loads(done.stdout)
    expected = [[e["start"], e["end"], e["entity_type"]] for e in PIPELINE.run_ner(phrase)["entities"]]
    assert made == loaded == expected
