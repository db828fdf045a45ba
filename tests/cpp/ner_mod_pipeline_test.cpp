// recognize_entities on whole phrases: router, tagger and lexicon included.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "common/utf8.hpp"
#include "lexicon/lexicon.hpp"
#include "ner_mod/ner.hpp"

namespace kelvora {
namespace {

// "TYPE'text'[start,end)@conf" per entity, separated by "; ".
std::string describe(const NerResult& r) {
  std::string s;
  for (const Entity& e : r.entities) {
    if (!s.empty()) s += "; ";
    char tail[48];
    std::snprintf(tail, sizeof tail, "'[%zu,%zu)@%.2f", e.start, e.end, e.confidence);
    s += std::string(e.entity_type) + "'" + e.text + tail;
  }
  return s;
}

struct PhraseCase {
  const char* name;
  std::string_view phrase;
  std::string expected;
  NerConfig config = {};
};
void PrintTo(const PhraseCase& c, std::ostream* os) { *os << c.name; }

class Phrases : public ::testing::TestWithParam<PhraseCase> {};

TEST_P(Phrases, GiveTheExpectedEntities) {
  const PhraseCase& c = GetParam();
  EXPECT_EQ(describe(recognize_entities(lexicon(), c.phrase, c.config)), c.expected);
}

constexpr NerConfig kNoTriggers{{}, true};
constexpr NerConfig kNoTemporal{{.disable_temporal = true}, false};
constexpr NerConfig kNoSemantic{{.disable_semantic = true}, false};

INSTANTIATE_TEST_SUITE_P(
    Ner, Phrases,
    ::testing::Values(
        PhraseCase{"title_two_names", "سيدي محمد بن علي", "PERSON'سيدي محمد بن علي'[0,16)@0.90"},
        PhraseCase{"title_trailing_connector", "الحاج محمد بن", "PERSON'الحاج محمد'[0,10)@0.90"},
        PhraseCase{"title_with_connector_only", "سيدي بن", ""},
        PhraseCase{"title_before_money", "سيدي 3 دراهم", "MONEY'3 دراهم'[5,12)@0.95"},
        PhraseCase{"street_number_word", "زنقة 12 الورد", "LOC'زنقة 12 الورد'[0,13)@0.85"},
        PhraseCase{"street_street_number", "زنقة رقم 5", "LOC'رقم 5'[5,10)@0.85"},
        PhraseCase{"street_before_stop_word", "زنقة في", ""},
        PhraseCase{"org_one_follower", "شركة أطلس", "ORG'شركة أطلس'[0,9)@0.85"},
        PhraseCase{"org_at_end", "خدمت ف شركة", ""},
        PhraseCase{"org_before_stop_word", "شركة في الدار", ""},
        PhraseCase{"institution_qualified", "مستشفى ابن الجامعي",
                   "ORG'مستشفى ابن الجامعي'[0,18)@0.85"},
        PhraseCase{"institution_feminine_qualifier", "مدرسة الوطنية",
                   "ORG'مدرسة الوطنية'[0,13)@0.85"},
        PhraseCase{"institution_plain", "مستشفى الشفاء", "FACILITY'مستشفى الشفاء'[0,13)@0.85"},
        PhraseCase{"place_word_qualified", "سوق الوطني", "FACILITY'سوق الوطني'[0,10)@0.85"},
        PhraseCase{"lone_facility_after_fi", "في سوق", "FACILITY'سوق'[3,6)@0.85"},
        PhraseCase{"lone_facility_at_start", "سوق", ""},
        PhraseCase{"event_window", "عيد الأضحى المبارك السعيد",
                   "EVENT'عيد الأضحى المبارك'[0,18)@0.85; PERSON'السعيد'[19,25)@0.70"},
        PhraseCase{"two_first_names", "محمد أمين", "PERSON'محمد أمين'[0,9)@0.70"},
        PhraseCase{"first_names_with_conjunction", "محمد وأمين",
                   "PERSON'محمد'[0,4)@0.70; PERSON'وأمين'[5,10)@0.70"},
        PhraseCase{"three_first_names", "محمد أمين يوسف",
                   "PERSON'محمد أمين'[0,9)@0.70; PERSON'يوسف'[10,14)@0.70"},
        PhraseCase{"two_word_place", "الدار البيضاء", "LOC'الدار البيضاء'[0,13)@0.70"},
        PhraseCase{"three_word_place", "الفقيه بن صالح", "LOC'الفقيه بن صالح'[0,14)@0.70"},
        PhraseCase{"title_wins_over_place", "سيدي سليمان", "PERSON'سيدي سليمان'[0,11)@0.90"},
        PhraseCase{"place_with_clitic", "للرباط", "LOC'للرباط'[0,6)@0.70"},
        PhraseCase{"place_with_preposition", "بالمغرب", "LOC'بالمغرب'[0,7)@0.70"},
        PhraseCase{"no_place_without_article", "رباط", ""},
        PhraseCase{"group_word_with_clitic", "بالمغربي", "MISC'بالمغربي'[0,8)@0.80"},
        PhraseCase{"group_word_without_article", "مغربي", ""},
        PhraseCase{"spaces_collapse_in_text", "الدار   البيضاء", "LOC'الدار البيضاء'[0,15)@0.70"},
        PhraseCase{"punctuation_separates", "المغرب، فرنسا",
                   "LOC'المغرب'[0,6)@0.70; LOC'فرنسا'[8,13)@0.70"},
        PhraseCase{"semantic_types",
                   "a@b.com 0612345678 http://x.ma 50% 3.5 الأولى ربع 10 كيلو 2020",
                   "EMAIL'a@b.com'[0,7)@0.95; PHONE'0612345678'[8,18)@0.95; "
                   "URL'http://x.ma'[19,30)@0.95; PERCENT'50%'[31,34)@0.95; "
                   "DECIMAL'3.5'[35,38)@0.95; ORDINAL'الأولى'[39,45)@0.95; "
                   "FRACTION'ربع'[46,49)@0.95; MEASURE'10 كيلو'[50,57)@0.95; "
                   "DATE'2020'[58,62)@0.95"},
        PhraseCase{"title_swallows_time", "سيدي محمد الساعة 3",
                   "PERSON'سيدي محمد الساعة'[0,16)@0.90; TIME'3'[17,18)@0.95"},
        PhraseCase{"no_triggers", "سيدي محمد الساعة 3 ف الرباط",
                   "TIME'الساعة 3'[10,18)@0.95", kNoTriggers},
        PhraseCase{"no_temporal", "الساعة 3 ف الرباط", "LOC'الرباط'[11,17)@0.70", kNoTemporal},
        PhraseCase{"no_semantic", "زنقة 12 الورد 3 دراهم", "LOC'زنقة 12 الورد 3'[0,15)@0.85",
                   kNoSemantic},
        PhraseCase{"empty", "", ""},
        PhraseCase{"separators_only", " \t\n ", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Pipeline, LoneAffixedFacilityDependsOnWordAnalysis) {
  // "السوق" alone is kept only when word analysis gave it a base form of its own.
  const std::vector<TokenAnalysis> tokens = route_phrase(lexicon(), "السوق", {});
  ASSERT_EQ(tokens.size(), 1u);
  const bool affixed = base_form(tokens[0]) != tokens[0].token;
  const NerResult r = recognize_entities(lexicon(), "السوق", {});
  EXPECT_EQ(describe(r), affixed ? "FACILITY'السوق'[0,5)@0.85" : "");
}

// Invariants on generated phrases mixing triggers, names, places, numbers, stop words and
// punctuation: one tag per token, entities in order, never overlapping, each a run of tokens
// whose tags all equal its type, with start and end slicing the phrase as written.
TEST(Pipeline, EntitiesAreOrderedDisjointRunsOfTheirTokens) {
  const std::vector<std::string> words = {
      "سيدي", "الحاج", "محمد", "وأمين", "بن", "زنقة", "رقم", "12", "3.5", "شركة", "مستشفى",
      "الجامعي", "في", "سوق", "عيد", "الدار", "البيضاء", "للرباط", "بالمغربي", "و", "،",
      "(", "دراهم", "الساعة", "كيلو", "x", "ديال", "مدرسة", "الوطنية", "فاس", "2020", "%"};
  const std::vector<std::string> gaps = {" ", "  ", "\t", ""};
  std::mt19937 rng(12345);
  for (int round = 0; round < 2000; ++round) {
    std::string phrase;
    const int len = static_cast<int>(rng() % 12);
    for (int k = 0; k < len; ++k) {
      if (k) phrase += gaps[rng() % gaps.size()];
      phrase += words[rng() % words.size()];
    }
    const NerResult r = recognize_entities(lexicon(), phrase, {});
    const std::vector<TokenAnalysis> tokens = route_phrase(lexicon(), phrase, {});
    ASSERT_EQ(r.tokens.size(), tokens.size()) << phrase;
    const DecodedText text = decode_with_offsets(phrase);
    std::size_t next_free = 0;
    std::size_t tagged = 0;
    for (const Entity& e : r.entities) {
      ASSERT_FALSE(e.token_indices.empty()) << phrase;
      ASSERT_GE(e.token_indices.front(), next_free) << phrase;
      for (std::size_t k = 0; k < e.token_indices.size(); ++k) {
        const std::size_t t = e.token_indices[k];
        ASSERT_EQ(t, e.token_indices.front() + k) << phrase;
        ASSERT_EQ(r.tokens[t].ner_tag, e.entity_type) << phrase;
      }
      next_free = e.token_indices.back() + 1;
      tagged += e.token_indices.size();
      const TokenAnalysis& first = tokens[e.token_indices.front()];
      const TokenAnalysis& last = tokens[e.token_indices.back()];
      ASSERT_EQ(e.start, first.char_offset) << phrase;
      ASSERT_LE(e.end, text.size()) << phrase;
      const std::string_view written = text.slice(e.start, e.end);
      ASSERT_TRUE(written.starts_with(first.token) && written.ends_with(last.token)) << phrase;
      ASSERT_GT(e.confidence, 0.0) << phrase;
    }
    std::size_t tags = 0;
    for (const NerToken& t : r.tokens) tags += t.ner_tag.has_value();
    ASSERT_EQ(tags, tagged) << phrase;
  }
}

TEST(FilterByLabels, AppliedToARealResult) {
  NerResult r = recognize_entities(lexicon(), "سيدي محمد ف الرباط ب 3 دراهم", {});
  ASSERT_EQ(describe(r), "PERSON'سيدي محمد'[0,9)@0.90; LOC'الرباط'[12,18)@0.70; "
                         "MONEY'3 دراهم'[21,28)@0.95");
  const std::vector<std::string> labels = {"LOC"};
  filter_by_labels(r, labels);
  EXPECT_EQ(describe(r), "LOC'الرباط'[12,18)@0.70");
  std::size_t tags = 0;
  for (const NerToken& t : r.tokens) tags += t.ner_tag.has_value();
  EXPECT_EQ(tags, 1u);
  EXPECT_EQ(r.tokens.size(), 7u);
}

}  // namespace
}  // namespace kelvora
