"""tokenize() as Python sees it: dict shape, str-index offsets, and that no text fails."""
import pytest
from hypothesis import given, settings, strategies as st

import kelvora


def test_salam_labas():
    tokens = kelvora.tokenize("salam, labas?")
    assert [list(t) for t in tokens] == [["text", "is_punct", "char_offset"]] * 4
    assert [(t["text"], t["is_punct"], t["char_offset"]) for t in tokens] == [
        ("salam", False, 0), (",", True, 5), ("labas", False, 7), ("?", True, 12)]


def test_empty_and_separator_only_texts():
    assert kelvora.tokenize("") == []
    assert kelvora.tokenize(" \t\n\r ") == []


def test_offsets_count_code_points_not_bytes():
    text = "😀 واش 06 12 34 56 78 www.hespress.com"
    tokens = kelvora.tokenize(text)
    assert [t["text"] for t in tokens] == ["😀", "واش", "06 12 34 56 78", "www.hespress.com"]
    for t in tokens:
        assert text[t["char_offset"]:t["char_offset"] + len(t["text"])] == t["text"]


# Text dense in the characters the splitting rules look at, plus arbitrary code points.
texts = st.text(
    alphabet=st.one_of(st.sampled_from(list("0612 +-().:@w/?!,؟«»٣\u00a0\tabc")),
                       st.characters(exclude_categories=("Cs",))),
    max_size=60)


@settings(max_examples=400, deadline=None)
@given(texts)
def test_tokens_are_ordered_unchanged_slices_of_the_input(text):
    previous_end = 0
    for t in kelvora.tokenize(text):
        start = t["char_offset"]
        assert t["text"] and start >= previous_end
        assert text[start:start + len(t["text"])] == t["text"]
        assert t["is_punct"] == (len(t["text"]) == 1 and t["text"] in ",.!;?:()[]{}\"'-/\\`،؛؟«»")
        previous_end = start + len(t["text"])


# The module reads a str in the width CPython stores it in (1, 2 or 4 bytes per code point).
# Appending " 😀" widens the storage to 4 bytes and adds one token at the end, so the tokens of
# each narrower text must come back unchanged from its widened twin.
@pytest.mark.parametrize("text", [
    "salam, labas? 3.5 10:30 a.b@gmail.com",   # ASCII
    "café «très» 06 12 34 56 78 www.x.ma.",     # Latin-1
    "واش نتا مزيان؟ ٣.٥ +212 6 12 34 56 78",    # two bytes
])
@pytest.mark.parametrize("function", ["tokenize", "analyze", "run_ner"])
def test_results_do_not_depend_on_storage_width(text, function):
    call = getattr(kelvora, function)
    narrow, wide = call(text), call(text + " 😀")
    if function == "run_ner":
        narrow, wide = narrow["tokens"], wide["tokens"]
    assert len(wide) == len(narrow) + 1
    assert wide[:-1] == narrow


class Text(str):
    pass


@pytest.mark.parametrize("function", ["tokenize", "analyze", "run_ner"])
def test_token_texts_are_new_str_objects(function):
    # A text that is one token whole: its token text is equal to the input, never the input.
    for text in ["salamlabasbikhir", "السلامعليكم", "😀😀😀😀", Text("salamlabasbikhir")]:
        result = getattr(kelvora, function)(text)
        tokens = result["tokens"] if function == "run_ner" else result
        token = tokens[0]["text" if function == "tokenize" else "token"]
        assert type(token) is str and token == text and token is not text


@pytest.mark.parametrize("function", ["tokenize", "analyze", "run_ner"])
def test_lone_surrogate_raises_the_interpreters_encode_error(function):
    with pytest.raises(UnicodeEncodeError):
        getattr(kelvora, function)("salam \ud800 labas")
