"""The companion pipeline: offsets into the original text, user vocabularies, Arabizi through
every stage, languages in Latin letters, social-media text, pickling and the batch calls."""
import json
import pickle
import threading

from hypothesis import given, settings, strategies as st
import pytest

import kelvora
from kelvora_pipeline import Pipeline

PIPELINE = Pipeline()

PHRASES = [
    "salam cv? ana f casa m3a sahbi Mohamed",
    "سيدي محمد بن علي ف الدار البيضاء",
    "zwin😍😍 &amp; bzaaaaf<br>wach 3lik",
    "khlst 200 dh f 10:30 @user #casa https://x.ma/a?b",
    "il a déserté son poste",
    "wach nta f lmaghrib? الله يرضي عليك &#39;ok&#39;",
    "",
    "   ",
]


@pytest.mark.parametrize("phrase", PHRASES)
def test_every_offset_indexes_the_original_phrase(phrase):
    for t in PIPELINE.tokenize(phrase):
        assert phrase[t["char_offset"]:t["end"]] == t["text"]
    cs = PIPELINE.run_codeswitch(phrase)
    for t in cs["tokens"]:
        assert phrase[t["start"]:t["end"]] == t["token"]
    for s in cs["spans"]:
        assert phrase[s["start"]:s["end"]] == s["text"]
    for e in PIPELINE.run_ner(phrase)["entities"]:
        assert phrase[e["start"]:e["end"]] == e["text"]
    for a in PIPELINE.analyze(phrase):
        assert phrase[a["char_offset"]:a["end"]] == a["token"]


@settings(max_examples=150, deadline=None)
@given(st.text(alphabet=st.characters(exclude_categories=("Cs",)), max_size=40)
       | st.text(alphabet=st.sampled_from(list("3ab7 9ل ا،.:0612-@w&;#<br>😍\u200d\ufe0fCM")),
                 max_size=40))
def test_no_text_fails_and_offsets_hold(phrase):
    tokens = PIPELINE.tokenize(phrase)
    assert all(phrase[t["char_offset"]:t["end"]] == t["text"] for t in tokens)
    ner = PIPELINE.run_ner(phrase)
    assert [t["token"] for t in ner["tokens"]] == [t["text"] for t in tokens]
    assert all(phrase[e["start"]:e["end"]] == e["text"] for e in ner["entities"])
    cs = PIPELINE.run_codeswitch(phrase)
    assert len(cs["tokens"]) == len(tokens)


def test_social_media_text():
    tokens = [t["text"] for t in PIPELINE.tokenize("zwin😍😍 rak 👍🏽<br>hhh &amp; @sara_1 #Casa 10:30")]
    assert tokens == ["zwin", "😍😍", "rak", "👍🏽", "hhh", "&amp;", "@sara_1", "#Casa", "10:30"]
    # A clock time written the French way is a number, not an Arabizi word to spell out.
    assert [(t["token"], t["arabic"]) for t in PIPELINE.analyze("fi 10h30")] == [("fi", "في"), ("10h30", None)]
    langs = {t["token"]: t["lang"] for t in PIPELINE.run_codeswitch("bzaaaaf 😍 @user")["tokens"]}
    assert langs == {"bzaaaaf": "darija", "😍": "other", "@user": "other"}
    # The stretched spellings fold to the word.
    assert PIPELINE.lookup("bzaaaaf")["entries"] == kelvora.lookup("بزاف")["entries"]
    assert PIPELINE.lookup("بزااااف")["entries"] == kelvora.lookup("بزاف")["entries"]


@pytest.mark.parametrize("phrase, entities", [
    ("salam cv? ana f casa m3a sahbi Mohamed", [("casa", "LOC"), ("Mohamed", "PERSON")]),
    ("khlst 200 dh", [("200 dh", "MONEY")]),
    ("سيدي محمد بن علي ف الدار البيضاء", [("سيدي محمد بن علي", "PERSON"), ("الدار البيضاء", "LOC")]),
    ("كازا زوينة بزاف", [("كازا", "LOC")]),
    # Holidays and named events are MISC; a word that only looks like one after "ال" is not.
    ("عيد الأضحى مبروك عليكم", [("عيد الأضحى", "MISC")]),
    ("كان فرحان بزاف", []),
    ("chkoun ghadi yrba7 lmondial?", [("lmondial", "MISC")]),
    # Function words are never names, in either script.
    ("الله يرضي عليك", []),
    ("الله يرضي عليها و عليك يا خويا", []),
    ("lah yrdi 3lik a khoya", []),
    # ... nor behind the conjunction: وعلى is "and on", while وعلي may be "and Ali".
    ("سلام عليكم وعلى كل الناس", []),
    ("والله رقيب علـى نيتي", []),
    ("جا محمد وعلي", [("محمد", "PERSON"), ("وعلي", "PERSON")]),
    # A town that carries the article is not the lexicon word without it (جديدة "new").
    ("ساكن ف الجديدة", [("الجديدة", "LOC")]),
    # ... nor the adjective of a definite feminine noun: "the new government".
    ("الحكومة الجديدة فاشلة", []),
    ("للحكومة الجديدة", []),
    ("شباب مدينة الجديدة", [("الجديدة", "LOC")]),
    ("عاش مغرب", [("مغرب", "LOC")]),
    # آمين is "amen", though its fold is the name امين.
    ("اللهم آمين يا رب", []),
    ("محمد امين", [("محمد امين", "PERSON")]),
    # A surname that is a verb too (تسكت, "she keeps quiet") is a name only with the first name.
    ("بغيتك تسكت شوية", []),
    ("ابتسام تسكت غنات", [("ابتسام تسكت", "PERSON")]),
    # Country, town and region words are plain words; a known name after them is found alone.
    ("بلادي زوينة بزاف", []),
    ("bnat bladi zwinin", []),
    ("مدينة الرباط زوينة", [("الرباط", "LOC")]),
    # A street word keeps the name after it, and is nothing alone.
    ("ساكن ف حي الفتح", [("حي الفتح", "LOC")]),
    # A street or a district named after a listed person or organisation is the place.
    ("ساكن ف شارع محمد الخامس", [("شارع محمد الخامس", "LOC")]),
    ("ساكن ف شارع الجيش الملكي", [("شارع الجيش الملكي", "LOC")]),
    # A street word with the article is the street or the public; a listed district keeps it;
    # حي in the prayer is "the Living".
    ("الشارع يحتجون على الحكومة", []),
    ("ساكن ف الحي المحمدي", [("الحي المحمدي", "LOC")]),
    ("يا حي يا قيوم", []),
    ("الحي ديالنا زوين", []),
    # An ordinal is part of a listed regnal name; a surname-shaped word no list knows joins the
    # name before it.
    ("الملك محمد السادس نصره الله", [("محمد السادس", "PERSON")]),
    ("عبد الرحيم الحافظي قال", [("عبد الرحيم الحافظي", "PERSON")]),
    ("جا محمد الجديد", [("محمد", "PERSON")]),
    # A first name that is also a word (دنيا "world") is a name after a title of office.
    ("الفنانة دنيا بطمة", [("دنيا بطمة", "PERSON")]),
    ("الدنيا زوينة", []),
    # Party, council and media words open a name of definite words or known organisations.
    ("حزب العدالة والتنمية ربح", [("حزب العدالة والتنمية", "ORG")]),
    ("جريدة هسبريس كتبات", [("جريدة هسبريس", "ORG")]),
    ("فريق زوين بزاف", []),
    # With the article, an organisation word names one only before definite words or names.
    ("البنك رفض الطلب ديالي", []),
    ("البنك الشعبي", [("البنك الشعبي", "ORG")]),
    # Amine is also "amen", in prayers.
    ("allahoma amine ya rabi", []),
    ("salam Amine ya sahbi", [("Amine", "PERSON")]),
    # A quote between a clitic and a name, and a no-break space that joins a name to the next
    # word: the token is still found by the name it holds.
    ("الحكومة جاوبات و”لاسامير” باقا مسدودة", [("و”لاسامير”", "ORG")]),
    ("جا سانشيث\u00a0البارح للرباط", [("سانشيث\u00a0البارح", "PERSON"), ("للرباط", "LOC")]),
    ("دوزو الماتش فالقمة\u00a0العربية", [("فالقمة\u00a0العربية", "MISC")]),
    # An honorific or a rank and its adjective stay outside the name; Lalla is part of it.
    ("القائد الجهوي زروال تنقل لفاس", [("زروال", "PERSON"), ("لفاس", "LOC")]),
    # One short unknown word after a title is its verb ("the teacher was absent").
    ("الأستاذ غاب اليوم", []),
    ("الأستاذة هند", [("هند", "PERSON")]),
    ("chefti lalla choumicha lbare7", [("lalla choumicha", "PERSON")]),
    ("lalla fatima zahra ja", [("lalla fatima zahra", "PERSON")]),
    # A title in Arabizi is no part of the name (3mi "my uncle", lhaj); 7aja is "thing", not the
    # title حاجة its reading spells.
    ("tl9it m3a 3mi lbachir", [("lbachir", "PERSON")]),
    ("chi 7aja 😂😂", []),
    # A number inside a listed name is part of it.
    ("bravo 3la mohammed 6", [("mohammed 6", "PERSON")]),
    ("medi 1 tv zwina", [("medi 1 tv", "ORG")]),
    # A first name glued to l-, f- or b- in Arabizi; not an adjective after the article l-.
    ("bslama lhanane w fradwan", [("lhanane", "PERSON"), ("fradwan", "PERSON")]),
    ("lqor2an lkarim w lmalika", []),
    # A demonym in Arabizi is a Darija word, and a name all the same.
    ("koulchi kaybghi l3rab", [("l3rab", "MISC")]),
    ("had nass kamlin tunsiyin w amrikan", [("tunsiyin", "MISC"), ("amrikan", "MISC")]),
    # A first name that is also a Darija word (malak: "what is the matter with you") needs a
    # capital inside the sentence.
    ("bravo Malak", [("Malak", "PERSON")]),
    ("rabi m3ak a hana", [("hana", "PERSON")]),
    ("malak a khoya", []),
    # A capital that opens the sentence, behind a mention or a full stop, is no evidence.
    ("@user Malak a khti", []),
    ("hhh. Malak a khti", []),
    ("ahssan fans homa mina", []),
    # Language and nationality words are lower case in French: no capital needed.
    ("traduction en anglais svp", [("anglais", "MISC")]),
    ("les marocains w les algériens", [("marocains", "MISC"), ("algériens", "MISC")]),
    ("bslama l Mina", [("Mina", "PERSON")]),
    # After "some", "without" or "I have" such a name is the noun ("hope"), in both scripts;
    # after "at" it is the person.
    ("wach kayna chi amal", []),
    ("بلا أمل ف هاد البلاد", []),
    ("3andi amal kbir", []),
    ("عند محمد", [("محمد", "PERSON")]),
    # God called on by more than one name: no person.
    ("ya rabi ya karim", []),
    ("يا رب يا كريم", []),
    ("rabi m3ak a karim", [("karim", "PERSON")]),
    # A first name that is an adjective, after the noun it qualifies, is the adjective
    # ("a beautiful picture", "a happy morning"); after a verb or a kinship word it is a name.
    ("صورة جميلة بزاف", []),
    ("صباح سعيد عليكم", []),
    # ... also after another adjective and a separate و, after a nisba adjective, and with the
    # article after a noun that has a possessive suffix; two names stay names.
    ("انيقة و جميلة ماشاء الله", []),
    ("بغينا نظام أساسي عادل", []),
    ("تحية لشعبها الطيب", []),
    ("فاطمة و جميلة جاو", [("فاطمة", "PERSON"), ("جميلة", "PERSON")]),
    ("قال سعيد الكلام", [("سعيد", "PERSON")]),
    ("خالتي جميلة جات", [("جميلة", "PERSON")]),
    # Without its article, after a definite feminine noun, it is said of the noun ("the
    # picture is beautiful"); after a title it is the name.
    ("الصورة جميلة", []),
    ("هاد الصورة جميلة", []),
    ("الأستاذة جميلة", [("جميلة", "PERSON")]),
    # ... but not after a verb, before one, or after a word of people or times.
    ("صيفطات الصورة جميلة", [("جميلة", "PERSON")]),
    ("الليلة جميلة غادا تجي", [("جميلة", "PERSON")]),
    ("الدابا جميلة فالدار", [("جميلة", "PERSON")]),
    # The same adjective praising God or a blessed time in the formulae of comments, in both
    # scripts, also behind another such adjective; a name of several words keeps it.
    ("الله كريم", []),
    ("rabi karim a khoya", []),
    ("ramadan karim 3likom", []),
    ("رمضان مبارك سعيد", []),
    ("3id al adha mbarek", [("3id al adha", "MISC")]),
    ("شفت الممثل المغربي سعيد", [("المغربي", "MISC"), ("سعيد", "PERSON")]),
    ("جاء عبد الله سعيد", [("عبد الله سعيد", "PERSON")]),
    # Said of someone after a pronoun, or حسن "better" before من "than"; the first person and
    # a verb before it keep the name.
    ("انتي جميلة بزاف", []),
    ("nti jamila a khti", []),
    # ... after "to be" in the first or second person, or before "very".
    ("كنت سعيد بزاف بهاد الخبر", []),
    ("kont sa3id", []),
    ("karim bzaf had rajel", []),
    # A first name that is a word of a fixed phrase: "never", "a good end".
    ("عمر ما شفت بحال هادشي", []),
    ("الله يرزقنا حسن الخاتمة", []),
    ("عمر جا البارح", [("عمر", "PERSON")]),
    ("inti jamila bzaf", []),
    ("ما حسن من بنكيران", [("بنكيران", "PERSON")]),
    ("جا حسن من الدار", [("حسن", "PERSON")]),
    ("ana karim mn casa", [("karim", "PERSON"), ("casa", "LOC")]),
    # Words that contain a name only through a clitic or a missing article: "in the name of",
    # "new" (الجديدة, the town), "in Iran".
    ("كيجمعو الفلوس بسمية الخير", []),
    # A clitic before a function word or a verb makes no name ("so how" is no Kyiv, "and was"
    # no CAN), and the article added to a word does not spell a name whose two lams the fold
    # merged ("shows" is no اليبيين).
    ("فكيف غادي نديرو", []),
    ("وكان عندو الحق", []),
    ("يبين ليك الطريق", []),
    ("شفت الماتش ديال الكان", [("الكان", "MISC")]),
    ("بغينا سياسة جديدة", []),
    # "Solace" of the condolence formula is not the town Selouane with the article.
    ("الله يلهمكم الصبر والسلوان", []),
    ("ساكن ف سلوان", [("سلوان", "LOC")]),
    ("مشا للعيون", [("للعيون", "LOC")]),
    # A clitic fused with the article reads the word with it: the country, not the nationality
    # of the bare word; a bare word that is a place keeps it.
    ("غيسافر للسعودية", [("للسعودية", "LOC")]),
    ("بين المغرب والسعودية", [("المغرب", "LOC"), ("والسعودية", "LOC")]),
    ("سير لسورية", [("لسورية", "LOC")]),
    ("tay7o fl biran", []),
    # A listed name of several words names the person in lower case, though no word of it is
    # a name alone; a hyphen glued to both words joins them as the name is written.
    ("bravo 3la dizzy dros", [("dizzy dros", "PERSON")]),
    ("chkoun 7sen elgrande toto wla don bigg", [("elgrande toto", "PERSON"), ("don bigg", "PERSON")]),
    ("goal dyal en-nesyri", [("en-nesyri", "PERSON")]),
    ("mchat l pays-bas", [("pays-bas", "LOC")]),
    ("goal dyal en - nesyri", [("nesyri", "PERSON")]),
    ("شفت نانسي عجرم و عمرو دياب", [("نانسي عجرم", "PERSON"), ("عمرو دياب", "PERSON")]),
    ("tfrrjt f rachid show m3a hamid el hadri", [("rachid show", "MISC"), ("hamid el hadri", "PERSON")]),
    ("sma3t nouaman belaiachi f medina fm", [("nouaman belaiachi", "PERSON"), ("medina fm", "ORG")]),
    # Stage names that are words stay words: "sweet", "anaesthetic", "dreams", "number".
    ("kant 7liwa bzaf", []),
    ("البنت حليوة بزاف", []),
    ("عطاوه البنج فالصبيطار", []),
    ("أحلام سعيدة", []),
    ("عطيني نمرة ديالك", []),
    ("toto mcha l7anot", []),
    # The conjunction of a listed name may be written apart; a first name before a listed
    # surname of two words is one person with it.
    ("صوتو على الاصالة و المعاصرة", [("الاصالة و المعاصرة", "ORG")]),
    ("elias el omari 9al", [("elias el omari", "PERSON")]),
    # A hashtag of several words is looked up as the words it holds; capitalised words that
    # open with a first name are a person; nothing outside the hashtag joins it.
    # A capitalised word no list knows before a listed surname is its first name; a word of
    # the phrase's own English is no second name (Trump said that).
    ("je pense que Emmanuel Macron a raison", [("Emmanuel Macron", "PERSON")]),
    ("Trump said that", [("Trump", "PERSON")]),
    ("bravo #SaadLamjarred", [("#SaadLamjarred", "PERSON")]),
    ("#raja_casablanca dima", [("#raja_casablanca", "ORG")]),
    ("#HananeElKhader hanane zwina", [("#HananeElKhader", "PERSON"), ("hanane", "PERSON")]),
    ("#DimaRaja", []),
    # A day inside a listed name is part of it; alone it is a date.
    ("ساكن ف سوق الأربعاء", [("سوق الأربعاء", "LOC")]),
    ("نهار الأربعاء جاي", []),
])
def test_entities_in_both_scripts(phrase, entities):
    found = [(e["text"], e["entity_type"]) for e in PIPELINE.run_ner(phrase)["entities"]
             if e["entity_type"] in ("PERSON", "LOC", "ORG", "MISC", "MONEY")]
    assert found == entities


@pytest.mark.parametrize("phrase, tags", [
    # min ("from") and mad are units only after a number.
    ("jit min casa", [("casa", "LOC")]),
    ("tsanit 10 min", [("10 min", "TIME")]),
    ("kolchi b 200 mad", [("200 mad", "MONEY")]),
    # Arabizi and French words of time, and clock times written the French way.
    ("ghda m3a 10h30", [("ghda", "DATE"), ("10h30", "TIME")]),
    ("m3a 10pm", [("10pm", "TIME")]),
    ("f 48h", [("48h", "TIME")]),
    # ... but 3am is عام, "a year", and 9am قام, "he stood up".
    ("kol 3am w nti bikhir", []),
    ("9am mn blasto", []),
    ("ba9i 3 iyam", [("3 iyam", "DATE")]),
    ("tla9ina lbare7 f 10 d sba7", [("lbare7", "DATE"), ("10 d sba7", "TIME")]),
    ("rdv le 12 mars", [("12 mars", "DATE")]),
    ("ramadan kareem", [("ramadan", "DATE")]),
    # A foreign word keeps no tag of the Darija word its letters spell: lol is no لول, "the first".
    ("hhh lol rak mskhot", []),
    ("loool", []),
])
def test_latin_words_tagged_as_themselves(phrase, tags):
    assert [(e["text"], e["entity_type"]) for e in PIPELINE.run_ner(phrase)["entities"]] == tags


def test_latin_script_languages():
    langs = [t["lang"] for t in PIPELINE.run_codeswitch("il a déserté son poste")["tokens"]]
    assert langs == ["fr"] * 5
    tokens = PIPELINE.run_codeswitch("wach 3ndk video jdida")["tokens"]
    assert [t["lang"] for t in tokens] == ["darija", "darija", "fr", "darija"]
    assert tokens[1]["arabic"] == "عندك"
    # A word of several languages whose Arabizi reading is a loan of one of them takes it.
    langs = [t["lang"] for t in PIPELINE.run_codeswitch("wach chfti had video lol")["tokens"]]
    assert langs[-2:] == ["fr", "en"]
    assert PIPELINE.run_codeswitch("real madrid rbe7")["tokens"][0]["lang"] == "es"


@pytest.mark.parametrize("phrase, langs", [
    # An article goes with the noun after it, against the Darija words around it.
    ("ana f la salle daba", ["darija", "darija", "fr", "fr", "darija"]),
    ("kola wehda mdekhla la fibre dyalha", ["darija", "darija", "darija", "fr", "fr", "darija"]),
    ("la casa de papel", ["es", "es", "es", "es"]),
    # Darija's la ("no") before Darija words stays Darija.
    ("la la matkhafch", ["darija", "darija", "darija"]),
    ("la walo", ["darija", "darija"]),
    # A word of French and Spanish only is not Darija for its Arabizi reading (bien, not بين);
    # si is the Darija title as well as French "if".
    ("w bien sur", ["darija", "fr", "fr"]),
    ("lah ykhali lik si lbachir", ["darija"] * 5),
    ("si tu veux", ["fr", "fr", "fr"]),
    # A person's name is of the language around it, even one that is a French or English word
    # (anis, said) or that looks Spanish (abdo).
    ("chefti anis lbare7", ["darija", "darija", "darija"]),
    ("merci beaucoup anis", ["fr", "fr", "fr"]),
    ("sa7bi abdo mcha", ["darija", "darija", "darija"]),
    ("ana w said mchina", ["darija"] * 4),
    # A word no list knows needs a clear lead of its letters to be Spanish: Arabizi verbs end
    # in -o and -a too (nzido, "we add").
    ("ntoma nzido bzaf", ["darija", "darija", "darija"]),
    # A loan of the lexicon (video, French there) follows an English word beside it.
    ("nice video bro", ["en", "en", "en"]),
    # French elision: the letter goes with the French word glued after it, and after c', t'
    # and the like the word is French (es in t'es is no Spanish); l' before a Darija word stays
    # Darija's article.
    ("khoya c'est top", ["darija", "fr", "punct", "fr", "fr"]),
    ("t'es la meilleure", ["fr", "punct", "fr", "fr", "fr"]),
    # es alone is French beside French words ("tu es"), Spanish beside Spanish ones.
    ("tu es la meilleure", ["fr", "fr", "fr", "fr"]),
    ("mi casa es su casa", ["es"] * 5),
    ("toute l'equipe", ["fr", "fr", "punct", "fr"]),
    ("l'3id mbarek", ["darija", "punct", "darija", "darija"]),
])
def test_latin_words_in_context(phrase, langs):
    assert [t["lang"] for t in PIPELINE.run_codeswitch(phrase)["tokens"]] == langs


def test_labels_and_config_filter_like_the_fixed_module():
    phrase = "سيدي محمد ف الدار البيضاء 3 دراهم"
    kept = PIPELINE.run_ner(phrase, labels=["LOC"])
    assert {e["entity_type"] for e in kept["entities"]} == {"LOC"}
    assert {t["ner_tag"] for t in kept["tokens"]} == {"LOC", None}
    only_tags = PIPELINE.run_ner(phrase, config={"disable_ner_triggers": True})
    assert {e["entity_type"] for e in only_tags["entities"]} == {"MONEY"}
    with pytest.raises(TypeError, match="argument 'config'"):
        PIPELINE.run_ner(phrase, config={"disable_semantic": 1})


# ---------------------------------------------------------------------------------------------
# User vocabularies

USER_LEXICON = {"ولفة": [{"lang": "darija", "latin_word": None, "prob": 100, "category": "slang_fillers"}],
                "بزاف": [{"lang": "darija", "prob": 100, "category": "common_descriptions"}]}
USER_NAMES = {"places": {"arabic": ["تيزنيت الجديدة"], "latin": ["tiznit jdida"]},
              "organisations": ["kelvora labs"], "first_names": {"latin": ["yassir"]}}


def test_user_lexicon_adds_and_replaces_keys():
    p = Pipeline(USER_LEXICON)
    assert p.lookup("ولفة")["entries"][0]["category"] == "slang_fillers"
    assert PIPELINE.lookup("ولفة")["entries"] == []
    # A user's key replaces every built-in sense of that key.
    assert [e["category"] for e in p.lookup("بزاف")["entries"]] == ["common_descriptions"]
    assert len(PIPELINE.lookup("بزاف")["entries"]) == 3
    alone = Pipeline(USER_LEXICON, replace_lexicon=True)
    assert alone.lookup("الحانوت")["entries"] == []
    assert alone.lookup("ولفة")["entries"]
    # The pipeline's own Arabic-script loanwords come with the built-in lexicon, and go with it.
    assert kelvora.lookup("كومنتير")["entries"] == []
    assert [(e["lang"], e["latin_word"]) for e in PIPELINE.lookup("الكومنتير")["entries"]] == [
        ("fr", "commentaire")]
    assert alone.lookup("كومنتير")["entries"] == []


def test_article_before_a_word_that_opens_with_lam():
    # The fold merges the two lams of اللعب; the word is still found behind its article, as the
    # module finds it, in both languages.
    # So is الله behind a clitic, though the fold of بالله is that of بالة (pala, "shovel").
    for word in ("الليل", "اللعب", "فاللايف", "بالله", "فالله"):
        assert PIPELINE.lookup(word)["entries"] == kelvora.lookup(word)["entries"], word
    tokens = PIPELINE.run_codeswitch("شفت اللايف ديالها")["tokens"]
    assert [t["lang"] for t in tokens] == ["darija", "en", "darija"]
    tokens = PIPELINE.run_codeswitch("لا حول ولا قوة الا بالله")["tokens"]
    assert {t["lang"] for t in tokens} == {"darija"}
    # An interjection takes no article: اللول is "the first", not lol.
    assert PIPELINE.lookup("اللول")["entries"] == []


def test_user_names_in_both_scripts(tmp_path):
    path = tmp_path / "names.json"
    path.write_text(json.dumps(USER_NAMES, ensure_ascii=False), encoding="utf-8")
    for p in (Pipeline(gazetteer=USER_NAMES), Pipeline(gazetteer=path), Pipeline(gazetteer=str(path)),
              Pipeline(gazetteer=json.dumps(USER_NAMES))):
        found = [(e["text"], e["entity_type"])
                 for e in p.run_ner("mchit l tiznit jdida m3a Yassir f kelvora labs")["entities"]]
        assert found == [("tiznit jdida", "LOC"), ("Yassir", "PERSON"), ("kelvora labs", "ORG")]
        assert [(e["text"], e["entity_type"]) for e in p.run_ner("مشيت ل تيزنيت الجديدة")["entities"]] == [
            ("تيزنيت الجديدة", "LOC")]


def test_names_sharing_a_first_word():
    # The longest listed name at a place wins over a shorter one with the same first word, also
    # when the first word carries a clitic that the name does not.
    p = Pipeline(gazetteer={"places": {"arabic": ["حي النور", "حي النور الجديد الفوقاني"],
                                       "latin": ["atlas vet", "atlas vet club rabat"]}})
    for phrase, expected in [("ساكن فحي النور الجديد الفوقاني", "فحي النور الجديد الفوقاني"),
                             ("ساكن فحي النور", "فحي النور"),
                             ("mchit l atlas vet club rabat", "atlas vet club rabat"),
                             ("mchit l atlas vet club", "atlas vet")]:
        assert [(e["text"], e["entity_type"]) for e in p.run_ner(phrase)["entities"]] == [(expected, "LOC")]


@pytest.mark.parametrize("kind, document, message", [
    ("lexicon", '{"x": [', r"<string>: .* at line 1 column"),
    ("lexicon", '{"كلمة": [{"lang": "darija", "prob": 100}]}', r'missing field "category" at line 1'),
    ("lexicon", '{\n  "كلمة": [{"lang": 5, "prob": 1, "category": "x"}]}', r"at line 2 column"),
    ("gazetteer", '{"places": ["a", 3]}', r'"places" must hold strings only at line 1 column 18'),
    ("gazetteer", '{"place": ["casa"]}', r'unknown member "place"'),
    ("gazetteer", '{"places": {"arabic": ["x"], "latn": ["y"]}}', r'unknown member "latn" of "places"'),
    ("gazetteer", '{"places": []} x', r"unexpected characters after the document at line 1 column 16"),
    ("gazetteer", '[1, 2]', r"expected a JSON object"),
])
def test_bad_documents_name_the_place_and_the_fault(kind, document, message):
    with pytest.raises(ValueError, match=message):
        if kind == "lexicon":
            Pipeline(document)
        else:
            Pipeline(gazetteer=document)


def test_a_missing_file_is_a_value_error(tmp_path):
    with pytest.raises(ValueError, match="cannot read the document"):
        Pipeline(gazetteer=tmp_path / "absent.json")


def test_pickles_with_its_documents(tmp_path):
    path = tmp_path / "names.json"
    path.write_text(json.dumps(USER_NAMES), encoding="utf-8")
    p = Pipeline(USER_LEXICON, gazetteer=path)
    data = pickle.dumps(p)
    path.unlink()  # the pickle carries the contents, not the path
    q = pickle.loads(data)
    phrase = "ولفة f tiznit jdida"
    assert q.run_ner(phrase) == p.run_ner(phrase)
    assert q.lookup("ولفة") == p.lookup("ولفة")
    assert isinstance(q, Pipeline)


def test_calls_in_any_order_answer_as_a_fresh_pipeline():
    # One pipeline keeps the last phrase's analysis and token texts for the next call; phrases
    # of the same token count, a phrase given again, and a call with other switches must each
    # still get their own results.
    phrases = ["salam khoya Mohamed", "bonjour mon ami", "سلام خويا محمد", "salam khoya Mohamed"]
    calls = [
        lambda p, x: p.run_codeswitch(x),
        lambda p, x: p.run_ner(x),
        lambda p, x: p.run_ner(x, config={"disable_lexicon": True}),
        lambda p, x: p.analyze(x, mode="compact"),
        lambda p, x: p.analyze(x, mode="ner"),
    ]
    shared = Pipeline()
    for x in phrases:
        for call in calls + calls[::-1]:
            assert call(shared, x) == call(Pipeline(), x)


# ---------------------------------------------------------------------------------------------
# Batch calls

def test_batch_equals_one_call_per_phrase():
    phrases = PHRASES * 20
    expected = [PIPELINE.run_ner(p, labels=["PERSON", "LOC", "MONEY"]) for p in phrases]
    for threads in (1, 4, 0):
        assert PIPELINE.run_ner_batch(phrases, labels=["PERSON", "LOC", "MONEY"], threads=threads) == expected
    assert PIPELINE.run_codeswitch_batch(phrases, threads=3) == [PIPELINE.run_codeswitch(p) for p in phrases]
    assert PIPELINE.run_ner_batch([]) == []


def test_batch_from_several_python_threads_at_once():
    phrases = PHRASES * 50
    expected = PIPELINE.run_ner_batch(phrases)
    results = []
    workers = [threading.Thread(target=lambda: results.append(PIPELINE.run_ner_batch(phrases, threads=2)))
               for _ in range(4)]
    for w in workers:
        w.start()
    for w in workers:
        w.join()
    assert results == [expected] * 4


@pytest.mark.parametrize("call, error", [
    (lambda: PIPELINE.run_ner_batch("salam"), TypeError),
    (lambda: PIPELINE.run_ner_batch(["salam", 3]), TypeError),
    (lambda: PIPELINE.run_ner_batch(["x"], threads=-1), ValueError),
    (lambda: PIPELINE.run_ner_batch(["x"], threads="2"), TypeError),
    (lambda: PIPELINE.run_codeswitch_batch(None), TypeError),
])
def test_batch_arguments_are_checked(call, error):
    with pytest.raises(error):
        call()


# ---------------------------------------------------------------------------------------------
# The command line

def _kelvora(*args, stdin=b""):
    import subprocess
    import sys
    return subprocess.run([sys.executable, "-m", "kelvora_cli", *map(str, args)], input=stdin,
                          capture_output=True, timeout=120)


def test_command_line_runs_the_pipeline_with_the_users_documents(tmp_path):
    names = tmp_path / "names.json"
    names.write_text(json.dumps(USER_NAMES), encoding="utf-8")
    lexicon = tmp_path / "lexicon.json"
    lexicon.write_text(json.dumps(USER_LEXICON, ensure_ascii=False), encoding="utf-8")
    phrases = ["mchit l tiznit jdida m3a Yassir", "ولفة f casa"]
    stdin = "\n".join(phrases).encode() + b"\n"
    for jobs in ("1", "2"):
        done = _kelvora("ner", "--gazetteer", names, "--lexicon", lexicon, "--jobs", jobs,
                        "--chunk-size", "1", stdin=stdin)
        assert done.returncode == 0, done.stderr
        expected = Pipeline(USER_LEXICON, gazetteer=USER_NAMES)
        assert [json.loads(line) for line in done.stdout.decode().splitlines()] == [
            expected.run_ner(p) for p in phrases]
    # Without the options the fixed module answers, as before.
    done = _kelvora("ner", phrases[0])
    assert json.loads(done.stdout) == kelvora.run_ner(phrases[0])


@pytest.mark.parametrize("args, status, message", [
    (["translit", "--pipeline", "x"], 2, b"the pipeline has no translit"),
    (["ner", "--gazetteer", "{missing}", "x"], 1, b"cannot read the document"),
    (["ner", "--gazetteer", "{bad}", "x"], 1, b'"places" must hold strings only at line 1 column 18'),
])
def test_command_line_refuses_what_the_pipeline_cannot_do(tmp_path, args, status, message):
    bad = tmp_path / "bad.json"
    bad.write_text('{"places": ["x", 3]}', encoding="utf-8")
    args = [a.format(missing=tmp_path / "absent.json", bad=bad) for a in args]
    done = _kelvora(*args)
    assert done.returncode == status
    assert message in done.stderr
    assert done.stdout == b""
