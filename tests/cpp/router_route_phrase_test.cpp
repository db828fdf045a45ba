/*
 * Sends whole phrases through route_phrase with a four-key lexicon and checks the text, offset,
 * tag and confidence of each token that comes back. rows flattens the analyses into plain values,
 * checking the running index on the way, and expect_rows compares them with a hand-written table.
 * The lexicon is shared by the tests, so results differ only through the phrase and the
 * AnalysisConfig.
 */
#include "router/route_phrase.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvora {
namespace {

// Two keys set up different match paths: "حانوت" is stored without its article, so "الحانوت"
// matches only by stripping and scores 0.85, while "الساعة" is stored with it and matches exactly
// at 1.0.
const Lexicon& test_lexicon() {
  static const Lexicon lex = parse_lexicon(R"({
    "دراهم": [{"lang": "darija", "latin_word": null, "prob": 100, "category": "money_commerce"}],
    "ف": [{"lang": "darija", "prob": 100, "category": "functional_grammar"}],
    "حانوت": [{"lang": "darija", "prob": 100, "category": "money_commerce"}],
    "الساعة": [{"lang": "darija", "prob": 100, "category": "time_expressions"}]
  })");
  return lex;
}

struct Row {
  std::string token;
  // Counted in code points, not bytes: in "3 دراهم ف" the last word is at 8, though its UTF-8 byte
  // position is 13.
  std::size_t offset;
  std::string semantic;  // "" for none
  double confidence;
};

std::vector<Row> rows(std::string_view phrase, AnalysisConfig config = {}) {
  std::vector<Row> out;
  std::size_t expected_index = 0;
  for (const TokenAnalysis& a : route_phrase(test_lexicon(), phrase, config)) {
    // Indexes must run from 0 without gaps, punctuation tokens included.
    EXPECT_EQ(a.index, expected_index++);
    out.push_back({a.token, a.char_offset,
                   a.semantic ? std::string(tag_name(*a.semantic)) : std::string(), a.confidence});
  }
  return out;
}

void expect_rows(const std::vector<Row>& got, const std::vector<Row>& want) {
  // Must be fatal, since the loop indexes want by got's size. It ends only this helper, and the
  // calling test goes on.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t k = 0; k < got.size(); ++k) {
    EXPECT_EQ(got[k].token, want[k].token) << k;
    EXPECT_EQ(got[k].offset, want[k].offset) << k;
    EXPECT_EQ(got[k].semantic, want[k].semantic) << got[k].token;
    EXPECT_DOUBLE_EQ(got[k].confidence, want[k].confidence) << got[k].token;
  }
}

TEST(RoutePhrase, WalkThrough) {
  // The number takes the money tag of the word after it, and 0.6 in place of its 0.0.
  expect_rows(rows("3 دراهم ف الحانوت"), {{"3", 0, "MONEY", 0.6},
                                          {"دراهم", 2, "MONEY", 1.0},
                                          {"ف", 8, "", 1.0},
                                          {"الحانوت", 10, "", 0.85}});
}

TEST(RoutePhrase, EmptyPhrases) {
  EXPECT_TRUE(route_phrase(test_lexicon(), "", {}).empty());
  EXPECT_TRUE(route_phrase(test_lexicon(), " \t\n", {}).empty());
}

// The 0.6 given to tagged words without a lexicon match does not apply to PUNCT, which stays at
// 0.0.
TEST(RoutePhrase, PunctuationKeepsItsTagAndConfidence) {
  expect_rows(rows("salam, labas?"), {{"salam", 0, "", 0.0},
                                      {",", 5, "PUNCT", 0.0},
                                      {"labas", 7, "", 0.0},
                                      {"?", 12, "PUNCT", 0.0}});
}

// Either switch clears TIME and DATE, but only disable_semantic also clears MONEY, so setting both
// gives the same rows as disable_semantic alone. PUNCT survives every combination.
TEST(RoutePhrase, Switches) {
  struct Case {
    const char* name;
    AnalysisConfig config;
    std::vector<Row> want;
  };
  const std::string phrase = "الساعة 3 ف 2024 ، دراهم";
  const std::vector<Case> cases = {
      {"defaults", {},
       {{"الساعة", 0, "TIME", 1.0}, {"3", 7, "TIME", 0.6}, {"ف", 9, "", 1.0},
        {"2024", 11, "DATE", 0.6}, {"،", 16, "PUNCT", 0.0}, {"دراهم", 18, "MONEY", 1.0}}},
      // Every tagged word gets 0.6, since nothing has a lexicon match.
      {"no lexicon", {.disable_lexicon = true},
       {{"الساعة", 0, "TIME", 0.6}, {"3", 7, "TIME", 0.6}, {"ف", 9, "", 0.0},
        {"2024", 11, "DATE", 0.6}, {"،", 16, "PUNCT", 0.0}, {"دراهم", 18, "MONEY", 0.6}}},
      // الحانوت-style stripping is off, exact keys still match.
      {"no morphology", {.disable_morphology = true},
       {{"الساعة", 0, "TIME", 1.0}, {"3", 7, "TIME", 0.6}, {"ف", 9, "", 1.0},
        {"2024", 11, "DATE", 0.6}, {"،", 16, "PUNCT", 0.0}, {"دراهم", 18, "MONEY", 1.0}}},
      {"no semantic", {.disable_semantic = true},
       {{"الساعة", 0, "", 1.0}, {"3", 7, "", 0.0}, {"ف", 9, "", 1.0},
        {"2024", 11, "", 0.0}, {"،", 16, "PUNCT", 0.0}, {"دراهم", 18, "", 1.0}}},
      {"no temporal", {.disable_temporal = true},
       {{"الساعة", 0, "", 1.0}, {"3", 7, "", 0.0}, {"ف", 9, "", 1.0},
        {"2024", 11, "", 0.0}, {"،", 16, "PUNCT", 0.0}, {"دراهم", 18, "MONEY", 1.0}}},
      {"no semantic, no temporal", {.disable_semantic = true, .disable_temporal = true},
       {{"الساعة", 0, "", 1.0}, {"3", 7, "", 0.0}, {"ف", 9, "", 1.0},
        {"2024", 11, "", 0.0}, {"،", 16, "PUNCT", 0.0}, {"دراهم", 18, "", 1.0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_rows(rows(phrase, c.config), c.want);
  }
  // No word in the phrase above needs stripping, so its "no morphology" rows equal the defaults.
  // This word shows the switch at work: 0.85 drops to 0.0.
  EXPECT_EQ(rows("الحانوت", {.disable_morphology = true})[0].confidence, 0.0);
}

// The opening parenthesis becomes its own token, but the closing one stays in the phone token,
// which covers offsets 1 to 11; after the space the address starts at 13.
TEST(RoutePhrase, SpanTokensKeepTheirTokenizerPositions) {
  expect_rows(rows("(0612345678) a@b.ma www.x.ma"), {{"(", 0, "PUNCT", 0.0},
                                                      {"0612345678)", 1, "PHONE", 0.6},
                                                      {"a@b.ma", 13, "EMAIL", 0.6},
                                                      {"www.x.ma", 20, "URL", 0.6}});
}

}  // namespace
}  // namespace kelvora
