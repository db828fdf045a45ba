"""tokenize() as Python sees it: dict shape, str-index offsets, and that no text fails."""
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
