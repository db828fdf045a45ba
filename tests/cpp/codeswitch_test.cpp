#include "codeswitch/codeswitch.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvora {
namespace {

// عندي and لاباس are what the Arabizi table makes of "3ndi" and "labas".
const Lexicon& test_lexicon() {
  static const Lexicon lex = parse_lexicon(R"({
    "عندي": [{"lang": "darija", "prob": 100, "category": "functional_grammar"}],
    "لاباس": [{"lang": "darija", "prob": 100, "category": "slang_fillers"}],
    "واش": [{"lang": "darija", "prob": 100, "category": "functional_grammar"}],
    "بون": [{"lang": "fr", "latin_word": "bon", "prob": 50, "category": "adjectives_expressions"},
            {"lang": "darija", "prob": 50, "category": "slang_fillers"}],
    "bon": [{"lang": "fr", "latin_word": "bon", "prob": 50, "category": "adjectives_expressions"},
            {"lang": "darija", "prob": 50, "category": "slang_fillers"}],
    "طوموبيل": [{"lang": "fr", "latin_word": "automobile", "prob": 100, "category": "transportation_vehicles"}],
    "وك": [{"lang": "en", "latin_word": "", "prob": 100, "category": "slang_fillers"}],
    "كلينگو": [{"lang": "xx", "latin_word": "klingon", "prob": 100, "category": "slang_fillers"}],
    "دراهم": [{"lang": "darija", "prob": 100, "category": "money_commerce"}],
    "فرنك": [{"lang": "fr", "latin_word": "franc", "prob": 100, "category": "money_commerce"}]
  })");
  return lex;
}

struct Tok {
  std::string token;
  std::string lang;
  double confidence;
};

std::vector<Tok> tokens(const CodeSwitchResult& r) {
  std::vector<Tok> out;
  for (const auto& t : r.tokens) out.push_back({t.token, std::string(t.lang), t.confidence});
  return out;
}

void expect_tokens(std::string_view phrase, const std::vector<Tok>& want) {
  SCOPED_TRACE(std::string(phrase));
  const auto got = tokens(detect_code_switch(test_lexicon(), phrase));
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t k = 0; k < got.size(); ++k) {
    EXPECT_EQ(got[k].token, want[k].token) << k;
    EXPECT_EQ(got[k].lang, want[k].lang) << got[k].token;
    EXPECT_DOUBLE_EQ(got[k].confidence, want[k].confidence) << got[k].token;
  }
}

TEST(CodeSwitch, LabelsAndConfidences) {
  // Semantic tags first, then the lexicon; an Arabic word missing from it is Darija at 0.5.
  expect_tokens("واش طوموبيل زوينة ؟", {{"واش", "darija", 1.0},
                                          {"طوموبيل", "fr", 1.0},
                                          {"زوينة", "darija", 0.5},
                                          {"؟", "punct", 1.0}});
  // A clock time has no entry and no Arabic letter: Darija by its tag, but confidence 0.0.
  expect_tokens("10:30", {{"10:30", "darija", 0.0}});
  // An amount without entries is a number; the money word keeps its language.
  expect_tokens("3 دراهم 5 فرنك 12% 0612345678",
                {{"3", "num", 1.0}, {"دراهم", "darija", 1.0}, {"5", "num", 1.0},
                 {"فرنك", "fr", 1.0}, {"12%", "num", 1.0}, {"0612345678", "other", 1.0}});
  // Several senses: an Arabic-script token with a Darija sense is Darija; a Latin one takes
  // its first sense.
  expect_tokens("بون", {{"بون", "darija", 1.0}});
  // A language the lexicon holds but the statistics do not name passes through.
  expect_tokens("كلينگو", {{"كلينگو", "xx", 1.0}});
}

TEST(CodeSwitch, TransliterationIsChosenByCoverage) {
  // Digits 2..9 in the phrase: the transliteration wins on coverage alone.
  expect_tokens("3ndi salam xyz", {{"عندي", "darija", 1.0},
                                    {"سالام", "darija", 0.5},
                                    {"كسيز", "darija", 0.5}});
  // The reading that wins is the one tagged: a number in it is "num", and so is the number
  // of a phrase kept as written.
  expect_tokens("3ndi 5 labas", {{"عندي", "darija", 1.0}, {"5", "num", 1.0}, {"لاباس", "darija", 1.0}});
  // No such digit: the transliteration needs coverage >= 0.5 against the phrase's < 0.2.
  expect_tokens("labas wach", {{"لاباس", "darija", 1.0}, {"واش", "darija", 1.0}});
  expect_tokens("labas salam xyz", {{"labas", "unknown", 0.0},
                                    {"salam", "unknown", 0.0},
                                    {"xyz", "unknown", 0.0}});
  // Equal coverage keeps the phrase as written.
  expect_tokens("bon 3", {{"bon", "fr", 1.0}, {"3", "num", 1.0}});
  // An Arabic phrase with a Latin word is never transliterated.
  expect_tokens("واش عندك labas", {{"واش", "darija", 1.0},
                                    {"عندك", "darija", 0.5},
                                    {"labas", "unknown", 0.0}});
}

TEST(CodeSwitch, SpansAndOffsetsReferToTheAnalysedText) {
  const auto r = detect_code_switch(test_lexicon(), "3ndi  labas,  ok");
  // Transliterated: "عندي لاباس، وك" (the comma becomes U+060C and is attached).
  ASSERT_EQ(r.spans.size(), 3u);
  EXPECT_EQ(r.spans[0].text, "عندي لاباس");
  EXPECT_EQ(r.spans[0].lang, "darija");
  EXPECT_EQ(r.spans[0].start, 0u);
  EXPECT_EQ(r.spans[0].end, 10u);
  EXPECT_EQ(r.spans[1].text, "،");
  EXPECT_EQ(r.spans[1].start, 10u);
  EXPECT_EQ(r.spans[1].end, 11u);
  EXPECT_EQ(r.spans[2].text, "وك");
  EXPECT_EQ(r.spans[2].lang, "en");
  EXPECT_EQ(r.spans[2].start, 12u);
  EXPECT_EQ(r.spans[2].end, 14u);
  // An entry whose latin_word is the empty string reports "", not an absent value.
  ASSERT_TRUE(r.tokens[3].latin.has_value());
  EXPECT_EQ(*r.tokens[3].latin, "");
  EXPECT_FALSE(r.tokens[0].latin.has_value());
}

TEST(CodeSwitch, SpanCoversSeparatorsOfTheAnalysedText) {
  const auto r = detect_code_switch(test_lexicon(), "واش   لاباس");
  ASSERT_EQ(r.spans.size(), 1u);
  EXPECT_EQ(r.spans[0].text, "واش لاباس");
  EXPECT_EQ(r.spans[0].end - r.spans[0].start, 11u);
}

TEST(CodeSwitch, Statistics) {
  const auto share = [](const CodeSwitchResult& r, std::string_view label) {
    for (std::size_t k = 0; k < kStatLabels.size(); ++k)
      if (kStatLabels[k] == label) return r.stats[k];
    return -1.0;
  };
  const auto r = detect_code_switch(test_lexicon(), "واش لاباس طوموبيل");
  EXPECT_DOUBLE_EQ(share(r, "darija"), 66.67);
  EXPECT_DOUBLE_EQ(share(r, "fr"), 33.33);
  for (auto label : {"en", "es", "num", "punct", "other", "unknown"})
    EXPECT_DOUBLE_EQ(share(r, label), 0.0) << label;
  // One token in 32 is exactly 312.5 hundredths: halves round away from zero, not to even.
  std::string phrase = "طوموبيل";
  for (int k = 0; k < 31; ++k) phrase += " واش";
  const auto halves = detect_code_switch(test_lexicon(), phrase);
  EXPECT_DOUBLE_EQ(share(halves, "fr"), 3.13);
  EXPECT_DOUBLE_EQ(share(halves, "darija"), 96.88);
  // Labels outside the seven named ones count as "unknown".
  EXPECT_DOUBLE_EQ(share(detect_code_switch(test_lexicon(), "كلينگو واش"), "unknown"), 50.0);
  const auto empty = detect_code_switch(test_lexicon(), "  ");
  EXPECT_TRUE(empty.spans.empty());
  EXPECT_TRUE(empty.tokens.empty());
  for (double s : empty.stats) EXPECT_EQ(s, 0.0);
}

}  // namespace
}  // namespace kelvora
