"""Semantic tags as analyze() shows them: the tagger's context rules seen through the router."""
import pytest

import kelvora


def semantics(phrase):
    return [(t["token"], t["semantic"]) for t in kelvora.analyze(phrase, fields=["token", "semantic"])]


@pytest.mark.parametrize("phrase, expected", [
    ("3 دراهم ف الحانوت", [("3", "MONEY"), ("دراهم", "MONEY"), ("ف", None), ("الحانوت", None)]),
    ("خمسة دراهم", [("خمسة", "MONEY"), ("دراهم", "MONEY")]),
    ("50 سنتيم", [("50", "MONEY"), ("سنتيم", "MONEY")]),
    # Only a number written in digits counts after the word for the hour.
    ("الساعة 3", [("الساعة", "TIME"), ("3", "TIME")]),
    ("الساعة تلاتة", [("الساعة", None), ("تلاتة", "CARDINAL")]),
    ("3 د الليل", [("3", "TIME"), ("د", "TIME"), ("الليل", "TIME")]),
    ("منتصف الليل", [("منتصف", "TIME"), ("الليل", "TIME")]),
    ("في الوحدة ونص", [("في", None), ("الوحدة", "TIME"), ("ونص", "TIME")]),
    ("قريت الرابعة مزيان", [("قريت", None), ("الرابعة", None), ("مزيان", None)]),
    ("15 مارس", [("15", "DATE"), ("مارس", "DATE")]),
    ("1.5 مارس", [("1.5", "DECIMAL"), ("مارس", "DATE")]),
    ("3 سنين", [("3", "DATE"), ("سنين", "DATE")]),
    ("رقم 5", [("رقم", "ADDRESS"), ("5", "CARDINAL")]),
])
def test_context_rules(phrase, expected):
    assert semantics(phrase) == expected


@pytest.mark.parametrize("phrase, expected", [
    ("0612345678 درهم", [("0612345678", "PHONE"), ("درهم", "MONEY")]),
    ("06 12 34 56 78", [("06 12 34 56 78", "PHONE")]),
    ("612345678 درهم", [("612345678", "MONEY"), ("درهم", "MONEY")]),
    ("10:30%", [("10:30%", "PERCENT")]),
    ("٥٪", [("٥٪", "PERCENT")]),
    ("٪٥", [("٪٥", None)]),
    ("2024", [("2024", "DATE")]),
    ("10دالليل", [("10دالليل", "TIME")]),
])
def test_token_patterns(phrase, expected):
    assert semantics(phrase) == expected


def test_punctuation_keeps_punct_and_breaks_number_context():
    # The comma stands between the number and the time word, so only the time word is TIME.
    assert semantics("2 ، ساعات .") == [
        ("2", "CARDINAL"), ("،", "PUNCT"), ("ساعات", "TIME"), (".", "PUNCT")]


@pytest.mark.parametrize("phrase", [
    "", "   ", "salam labas", "شريت 3 كيلو د الطماطم ب 15 درهم الساعة 10:30 نهار 15 مارس",
    " ".join(["3 دراهم الساعة 8 د الليل"] * 400),
])
def test_one_tag_slot_per_token(phrase):
    result = kelvora.analyze(phrase, fields=["token", "semantic"])
    assert [t["token"] for t in result] == [t["text"] for t in kelvora.tokenize(phrase)]
    assert all(t["semantic"] is None or isinstance(t["semantic"], str) for t in result)
