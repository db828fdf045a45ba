"""run_ner and analyze(mode="ner"): entities, token tags, the labels filter and the switches."""
import pytest
from hypothesis import given, settings, strategies as st

import kelvora

ENTITY_KEYS = ["text", "entity_type", "start", "end", "token_indices", "confidence"]
TOKEN_KEYS = ["token", "index", "ner_tag"]


def spans(result):
    """(type, text, token_indices, confidence) per entity."""
    return [(e["entity_type"], e["text"], e["token_indices"], e["confidence"]) for e in result["entities"]]


# phrase -> expected entities, each (type, text, token indices, confidence)
EXAMPLES = [
    ("سيدي محمد بن علي", [("PERSON", "سيدي محمد بن علي", [0, 1, 2, 3], 0.9)]),
    ("الحاج محمد بن", [("PERSON", "الحاج محمد", [0, 1], 0.9)]),
    ("سيدي بن", []),
    ("سيدي 3 دراهم", [("MONEY", "3 دراهم", [1, 2], 0.95)]),
    ("زنقة 12 الورد", [("LOC", "زنقة 12 الورد", [0, 1, 2], 0.85)]),
    ("زنقة رقم 5", [("LOC", "رقم 5", [1, 2], 0.85)]),
    ("زنقة في", []),
    ("شركة أطلس", [("ORG", "شركة أطلس", [0, 1], 0.85)]),
    ("خدمت ف شركة", []),
    ("شركة في الدار", []),
    ("شركة بنك", []),
    ("مستشفى ابن الجامعي", [("ORG", "مستشفى ابن الجامعي", [0, 1, 2], 0.85)]),
    ("مستشفى الشفاء", [("FACILITY", "مستشفى الشفاء", [0, 1], 0.85)]),
    ("مدرسة الوطنية", [("ORG", "مدرسة الوطنية", [0, 1], 0.85)]),
    ("سوق الوطني", [("FACILITY", "سوق الوطني", [0, 1], 0.85)]),
    ("في سوق", [("FACILITY", "سوق", [1], 0.85)]),
    ("سوق", []),
    ("عيد الأضحى المبارك", [("EVENT", "عيد الأضحى المبارك", [0, 1, 2], 0.85)]),
    ("عيد", []),
    ("محمد أمين", [("PERSON", "محمد أمين", [0, 1], 0.7)]),
    ("محمد وأمين", [("PERSON", "محمد", [0], 0.7), ("PERSON", "وأمين", [1], 0.7)]),
    ("محمد أمين يوسف", [("PERSON", "محمد أمين", [0, 1], 0.7), ("PERSON", "يوسف", [2], 0.7)]),
    ("الدار البيضاء", [("LOC", "الدار البيضاء", [0, 1], 0.7)]),
    ("الفقيه بن صالح", [("LOC", "الفقيه بن صالح", [0, 1, 2], 0.7)]),
    ("سيدي سليمان", [("PERSON", "سيدي سليمان", [0, 1], 0.9)]),
    ("للرباط", [("LOC", "للرباط", [0], 0.7)]),
    ("بالمغرب", [("LOC", "بالمغرب", [0], 0.7)]),
    ("رباط", []),
    ("بالمغربي", [("MISC", "بالمغربي", [0], 0.8)]),
    ("مغربي", []),
    ("12 13", [("CARDINAL", "12 13", [0, 1], 0.95)]),
    ("3 دراهم", [("MONEY", "3 دراهم", [0, 1], 0.95)]),
    ("! ؟", []),
]


@pytest.mark.parametrize("phrase, expected", EXAMPLES, ids=[p for p, _ in EXAMPLES])
def test_examples(phrase, expected):
    result = kelvora.run_ner(phrase)
    assert spans(result) == expected
    for e in result["entities"]:
        assert phrase[e["start"]:e["end"]] == e["text"]  # single spaces in all these phrases


# "على" with a pronoun suffix: stripping the suffix of any of these would leave علي, a first name,
# so each is a lexicon key of its own and the blessing formulae around them name nobody.
PREPOSITION_FORMS = ["عليك", "عليها", "عليهم", "عليه", "علينا", "عليكم"]


@pytest.mark.parametrize("word", PREPOSITION_FORMS)
def test_preposition_with_pronoun_is_its_own_key_and_no_person(word):
    assert kelvora.lookup(word)["stem"] is None
    phrase = f"الله يرضي {word}"
    assert [e for e in kelvora.run_ner(phrase)["entities"] if e["entity_type"] == "PERSON"] == []


@pytest.mark.parametrize("phrase", ["الله يرضي عليك", "الله يرضي عليها و عليك يا خويا",
                                    "الله يرضي عليهم و على والديهم"])
def test_blessing_formulae_name_nobody(phrase):
    result = kelvora.run_ner(phrase)
    assert "PERSON" not in [e["entity_type"] for e in result["entities"]]
    assert "PERSON" not in [t["ner_tag"] for t in result["tokens"]]


def test_the_first_name_itself_is_still_a_person():
    assert spans(kelvora.run_ner("علي")) == [("PERSON", "علي", [0], 0.7)]


def test_key_orders_and_types():
    result = kelvora.run_ner("سيدي محمد ف الرباط")
    assert list(result) == ["entities", "tokens"]
    assert result["entities"], "expected entities"
    for e in result["entities"]:
        assert list(e) == ENTITY_KEYS
        assert [type(e[k]) for k in ENTITY_KEYS] == [str, str, int, int, list, float]
    assert [t["token"] for t in result["tokens"]] == ["سيدي", "محمد", "ف", "الرباط"]
    for i, t in enumerate(result["tokens"]):
        assert list(t) == TOKEN_KEYS
        assert t["index"] == i
    assert [t["ner_tag"] for t in result["tokens"]] == ["PERSON", "PERSON", None, "LOC"]


@pytest.mark.parametrize("phrase", ["", " ", "\t\n "])
def test_no_tokens(phrase):
    assert kelvora.run_ner(phrase) == {"entities": [], "tokens": []}


@pytest.mark.parametrize(
    "phrase, text, written",
    [
        ("الدار   البيضاء", "الدار البيضاء", "الدار   البيضاء"),
        ("سيدي\tمحمد\n بن  علي", "سيدي محمد بن علي", "سيدي\tمحمد\n بن  علي"),
    ],
)
def test_text_is_joined_while_offsets_slice_the_phrase(phrase, text, written):
    entities = kelvora.run_ner(phrase)["entities"]
    assert len(entities) == 1
    e = entities[0]
    assert e["text"] == text
    assert phrase[e["start"]:e["end"]] == written


LABEL_PHRASE = "سيدي محمد ف الرباط ب 3 دراهم"


@pytest.mark.parametrize(
    "labels, types, tags",
    [
        (None, ["PERSON", "LOC", "MONEY"], ["PERSON", "PERSON", None, "LOC", None, "MONEY", "MONEY"]),
        ([], [], [None] * 7),
        (["PERSON"], ["PERSON"], ["PERSON", "PERSON", None, None, None, None, None]),
        (("MONEY", "LOC"), ["LOC", "MONEY"], [None, None, None, "LOC", None, "MONEY", "MONEY"]),
        (["person", "FOO"], [], [None] * 7),
    ],
)
def test_labels_filter(labels, types, tags):
    result = kelvora.run_ner(LABEL_PHRASE, labels=labels)
    assert [e["entity_type"] for e in result["entities"]] == types
    assert [t["ner_tag"] for t in result["tokens"]] == tags
    assert [t["token"] for t in result["tokens"]] == LABEL_PHRASE.split()


CONFIG_PHRASE = "سيدي محمد الساعة 3 ف الرباط"


@pytest.mark.parametrize(
    "config, expected",
    [
        (None, [("PERSON", "سيدي محمد الساعة", [0, 1, 2], 0.9), ("TIME", "3", [3], 0.95),
                ("LOC", "الرباط", [5], 0.7)]),
        ({}, [("PERSON", "سيدي محمد الساعة", [0, 1, 2], 0.9), ("TIME", "3", [3], 0.95),
              ("LOC", "الرباط", [5], 0.7)]),
        ({"other": True, "DISABLE_NER_TRIGGERS": True},
         [("PERSON", "سيدي محمد الساعة", [0, 1, 2], 0.9), ("TIME", "3", [3], 0.95),
          ("LOC", "الرباط", [5], 0.7)]),
        ({"disable_ner_triggers": True}, [("TIME", "الساعة 3", [2, 3], 0.95)]),
        ({"disable_ner_triggers": False}, [("PERSON", "سيدي محمد الساعة", [0, 1, 2], 0.9),
                                           ("TIME", "3", [3], 0.95), ("LOC", "الرباط", [5], 0.7)]),
        ({"disable_temporal": True}, [("PERSON", "سيدي محمد الساعة", [0, 1, 2], 0.9),
                                      ("LOC", "الرباط", [5], 0.7)]),
        ({"disable_semantic": True, "disable_ner_triggers": True}, []),
    ],
)
def test_config_switches(config, expected):
    assert spans(kelvora.run_ner(CONFIG_PHRASE, config=config)) == expected


def test_temporal_switch_removes_every_time_and_date():
    phrase = "15 مارس الساعة 3 و 2020"
    types = {e["entity_type"] for e in kelvora.run_ner(phrase)["entities"]}
    assert {"DATE", "TIME"} <= types
    off = kelvora.run_ner(phrase, config={"disable_temporal": True})["entities"]
    assert not {e["entity_type"] for e in off} & {"DATE", "TIME"}


@pytest.mark.parametrize(
    "kwargs",
    [
        {"labels": "PERSON"},
        {"labels": ["PERSON", 1]},
        {"config": {"disable_temporal": 1}},
        {"config": {"disable_ner_triggers": None}},
        {"config": {1: True}},
        {"config": [("disable_temporal", True)]},
    ],
    ids=["bare_str_labels", "non_str_label", "int_value", "none_value", "int_key", "list_config"],
)
def test_argument_errors(kwargs):
    with pytest.raises(TypeError):
        kelvora.run_ner("سيدي محمد", **kwargs)


@pytest.mark.parametrize("phrase", [p for p, _ in EXAMPLES] + [CONFIG_PHRASE, LABEL_PHRASE, ""])
def test_analyze_ner_mode_equals_run_ner(phrase):
    assert kelvora.analyze(phrase, mode="ner") == kelvora.run_ner(phrase)
    assert kelvora.analyze(phrase, mode="ner", fields=["token"]) == kelvora.run_ner(phrase)


WORDS = ["سيدي", "محمد", "بن", "وأمين", "زنقة", "رقم", "12", "شركة", "مستشفى", "الجامعي", "في",
         "سوق", "عيد", "الدار", "البيضاء", "للرباط", "بالمغربي", "و", "،", "(", "دراهم", "الساعة",
         "3.5", "كيلو", "salam", "x@y.ma"]


def check_invariants(phrase, result):
    tokens = result["tokens"]
    covered = []
    for e in result["entities"]:
        idx = e["token_indices"]
        assert idx == list(range(idx[0], idx[-1] + 1))
        assert all(tokens[i]["ner_tag"] == e["entity_type"] for i in idx)
        assert e["text"] == " ".join(tokens[i]["token"] for i in idx)
        written = phrase[e["start"]:e["end"]]
        assert written.startswith(tokens[idx[0]]["token"]) and written.endswith(tokens[idx[-1]]["token"])
        covered.extend(idx)
    assert covered == sorted(set(covered))  # in order, never overlapping
    assert sum(t["ner_tag"] is not None for t in tokens) == len(covered)


@settings(max_examples=300, deadline=None)
@given(st.lists(st.sampled_from(WORDS), max_size=10), st.sampled_from([" ", "  ", "\t", "\n"]))
def test_invariants_on_word_mixtures(words, sep):
    phrase = sep.join(words)
    result = kelvora.run_ner(phrase)
    check_invariants(phrase, result)
    assert kelvora.analyze(phrase, mode="ner") == result


@settings(max_examples=300, deadline=None)
@given(st.text(max_size=60))
def test_any_text(phrase):
    result = kelvora.run_ner(phrase)
    check_invariants(phrase, result)
    assert kelvora.analyze(phrase, mode="ner") == result
