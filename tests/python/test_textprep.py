"""Text preparation as Python sees it: normalize_arabic, arabizi_to_arabic, detect_script and
normalize, with the cases that tell a right implementation from a nearly right one."""
import pytest
from hypothesis import given, settings, strategies as st

import kelvora


@pytest.mark.parametrize("text, expected", [
    ("", ""),
    ("     ", ""),
    ("  أهلاً   وسهلاً  ", "اهلا وسهلا"),
    ("ههههههه", "ه"),
    ("كتـــاب", "كتاب"),
    ("\u06cc", "\u064a"),
    ("\u0649\u0629", "\u0649\u0629"),
    ("الله", "اله"),
    ("\u0645\u0651\u0645", "\u0645"),
    ("a  b", "a b"),
    ("a\t\tb", "a\t\tb"),
    ("\ta\t", "a"),
    ("ب\u00a0", "ب"),
    ("ب\u00a0ت", "ب\u00a0ت"),
    ("\u0661\u0661", "\u0661\u0661"),
    ("\u06f1\u06f1", "\u06f1"),
    ("cooool 2000", "cooool 2000"),
])
def test_normalize_arabic(text, expected):
    assert kelvora.normalize_arabic(text) == expected


@pytest.mark.parametrize("text, expected", [
    ("", ""),
    ("   ", ""),
    ("labas?", "لاباس؟"),
    ("Labas?", "لاباس؟"),
    ("wach, labas", "واش، لاباس"),
    ("wach;labas", "واش؛ لاباس"),
    ("salam", "سالام"),
    ("3andi", "عاندي"),
    ("2ana", "ءانا"),
    ("ssalam", "سّالام"),
    ("hhhhh", "هّهّه"),
    ("looool", "لول"),
    ("booom", "بوم"),
    ("taxi", "تاكسي"),
    ("pizza", "pيزّا"),
    ("allah", "الله"),
    ("الله", "اله"),
    ("7a99", "حقّ"),
    ("2024", "2024"),
    ("3.5", "3.5"),
    ("3.5.1", "3.5.1"),
    ("10:30", "10:30"),
    ("rdv 3la 17:30", "ردف على 17:30"),
    ("0612345678", "0612345678"),
    ("06 12 34 56 78", "06 12 34 56 78"),
    ("+212612345678", "+212612345678"),
    ("50%", "50%"),
    ("17h30", "1حهع0"),
    ("WWW.Example.COM", "www.example.com"),
    ("Ali@Mail.MA", "ali@mail.ma"),
    ("a@b.c", "ا@ب.ك"),
    ("salam (labas)", "سالام( لاباس)"),
    ("salam \u00a0wach", "سالام واش"),
    ("a \u00a0 b", "ا  ب"),
    ("CAFÉ", "كافÉ"),
])
def test_arabizi_to_arabic(text, expected):
    assert kelvora.arabizi_to_arabic(text) == expected


def _letters(arabic, latin):
    return "ب" * arabic + " 10 " + "k" * latin


@pytest.mark.parametrize("text, expected", [
    ("", "unknown"),
    (" 12, 3.5! ", "unknown"),
    ("\u0661\u0662", "arabic"),
    ("\u064e\u0651", "arabic"),
    ("؟", "arabic"),
    ("café", "latin"),
    ("éèà", "unknown"),
    ("привет", "unknown"),
    ("salam سلام", "mixed"),
    (_letters(17, 3), "mixed"),
    (_letters(18, 3), "arabic"),
    (_letters(3, 17), "mixed"),
    (_letters(2, 17), "latin"),
])
def test_detect_script(text, expected):
    assert kelvora.detect_script(text) == expected


@pytest.mark.parametrize("text, normalized, script, method", [
    ("", "", "unknown", "none"),
    ("  12, 3!  ", "  12, 3!  ", "unknown", "none"),
    ("ana", "أنا", "latin", "arabizi_to_arabic"),
    (" أهلاً  بيك ", "اهلا بيك", "arabic", "normalize_arabic"),
    ("salam أهلاً", "سالام اهلا", "mixed", "mixed"),
    ("ana مزيان", "انا مزيان", "mixed", "mixed"),
])
def test_normalize(text, normalized, script, method):
    assert kelvora.normalize(text) == {
        "original": text, "normalized": normalized, "script": script, "method": method}


# Text dense in the characters the rules look at, plus any code point a str can encode.
texts = st.text(
    alphabet=st.one_of(
        st.sampled_from(list("ahkosxp2379 .,;?:@()/0\t\u00a0أاهلّـًٰی٠۱،")),
        st.characters(exclude_categories=("Cs",))),
    max_size=80)


@settings(max_examples=400, deadline=None)
@given(texts)
def test_never_fail_and_normalize_record_shape(text):
    assert isinstance(kelvora.normalize_arabic(text), str)
    assert isinstance(kelvora.arabizi_to_arabic(text), str)
    assert kelvora.detect_script(text) in ("arabic", "latin", "mixed", "unknown")
    record = kelvora.normalize(text)
    assert list(record) == ["original", "normalized", "script", "method"]
    assert record["original"] == text
    assert record["script"] == kelvora.detect_script(text)
    assert all(isinstance(value, str) for value in record.values())


arabic_texts = st.text(
    alphabet=st.sampled_from(list("أإآاىیيهةلكتب ـًّٰ٠۱،.\t\u00a0\u2003")),
    max_size=60)


# normalize_arabic reads the str in its own storage width; normalize reads UTF-8. The two
# readings must agree on every Arabic-script text.
@settings(max_examples=400, deadline=None)
@given(arabic_texts)
def test_normalize_arabic_agrees_with_normalize(text):
    for variant in (text, text + " 😀"):  # two bytes a code point, and four
        record = kelvora.normalize(variant)
        if record["script"] == "arabic":
            assert kelvora.normalize_arabic(variant) == record["normalized"]


@settings(max_examples=300, deadline=None)
@given(texts)
def test_normalize_arabic_is_idempotent(text):
    once = kelvora.normalize_arabic(text)
    assert kelvora.normalize_arabic(once) == once


# normalize_arabic reads the str in the width CPython stores it in; widening a text with a
# trailing emoji (4 bytes per code point) must leave the normalized rest as it was.
@pytest.mark.parametrize("text", [
    "salam  labas",              # ASCII
    "café  très",                # Latin-1
    " أهلاً   بيك ههههه",        # two bytes
])
def test_normalize_arabic_does_not_depend_on_storage_width(text):
    assert kelvora.normalize_arabic(text + " 😀") == kelvora.normalize_arabic(text) + " 😀"


def test_normalize_arabic_returns_a_new_str_and_refuses_lone_surrogates():
    text = "كتاب مزيان"  # nothing to change
    result = kelvora.normalize_arabic(text)
    assert result == text and result is not text
    with pytest.raises(UnicodeEncodeError):
        kelvora.normalize_arabic("كتاب \ud800")


# normalize()["original"] is the text rebuilt from its UTF-8, through the module's own
# builder for one- to three-byte sequences and CPython's decoder for the rest.
@pytest.mark.parametrize("text", [
    "", "a", "é", "ش", "salam", "café", "ÿé", "واش نتا", "€ 5", "ﷺ ﻻ", "ऄa", "mixed é ش €",
    "😀", "a😀b", "واش 😀", "\x00\x7f\x80", "\u07ff\u0800\uffff", "\ud7ff\ue000",
])
def test_result_strings_are_the_text_rebuilt(text):
    original = kelvora.normalize(text)["original"]
    assert type(original) is str and original == text
