// The trigger vocabulary as the rules read it: the facts of single words and hand-made tokens.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ner_mod/rule_words.hpp"
#include "ner_mod/vocabulary.hpp"

namespace kelvora::ner {
namespace {

struct WordCase {
  std::string_view word;
  bool expected;
};

// Whether a token with this text and base form has the fact.
bool has(std::uint32_t fact, std::string_view text, std::string_view base) {
  return (rule_words().facts_of(text, base) & fact) != 0;
}
// The same for a token whose base form is its text.
bool has(std::uint32_t fact, std::string_view word) { return has(fact, word, word); }
// The same for the text alone: the base form is a word that answers nothing.
bool text_has(std::uint32_t fact, std::string_view text) { return has(fact, text, "-"); }

TEST(BoundaryWord, StopWordsConjunctionsAndLeadingPunctuation) {
  const WordCase cases[] = {
      {"ديالها", true},  {"في", true},      {"ثم", true},     {"و", true},
      {"أو", true},      {"،", true},       {"؟", true},      {"؛", true},
      {"(محمد", true},   {"\"زنقة", true},  {"«فاس»", true},  {"»", true},
      {"-", true},       {"\\", true},      {"`x", true},     {"}", true},
      {"", false},       {"وال", false},    {"*", false},     {"123", false},
      {"#x", false},     {"%", false},      {"@", false},     {"محمد)", false},
      {"ديالهم", false}, {"او", false},     {"\xff", false},  {"x", false},
  };
  for (const WordCase& c : cases) EXPECT_EQ(has(kBoundaryToken, c.word), c.expected) << c.word;
}

TEST(TriggerWords, OneArticleOrConjunctionAtMost) {
  const WordCase institution[] = {
      {"مستشفى", true},        {"المستشفى", true},  {"ومستشفى", true},
      {"للمستشفى", false},     {"والمستشفى", false}, {"مستشفيات", false},
      {"ال", false},           {"و", false},        {"", false},
  };
  for (const WordCase& c : institution) {
    EXPECT_EQ(text_has(kInstitutionToken, c.word), c.expected) << c.word;
  }
  // An entry carrying the article matches the word without it.
  EXPECT_TRUE(text_has(kTitleToken, "أستاذ"));
  EXPECT_TRUE(text_has(kTitleToken, "حاج"));
  EXPECT_FALSE(text_has(kTitleToken, "وأستاذ"));
  EXPECT_TRUE(text_has(kStreetToken, "حي"));
  EXPECT_TRUE(text_has(kStreetToken, "الحي"));
}

// Each trigger word: the text with its article and conjunction variants, the base form exactly.
struct TriggerCase {
  const char* kind;
  std::uint32_t fact;
  std::string_view text;
  std::string_view base;
  bool expected;
};

TEST(TriggerTests, TextAgainstTriggersBaseAgainstBaseTable) {
  const TriggerCase cases[] = {
      {"title", kTitleToken, "الحاج", "الحاج", true},
      {"title", kTitleToken, "والشيخة", "والشيخة", true},
      {"title", kTitleToken, "للشيخة", "للشيخة", false},
      {"title", kTitleToken, "لمولاي", "مولاي", true},
      {"title", kTitleToken, "لمولاي", "لمولاي", false},
      {"title", kTitleToken, "بالحاج", "حاج", true},
      {"title", kTitleToken, "بالحاج", "ال", false},
      {"street", kStreetToken, "الزنقة", "الزنقة", true},
      {"street", kStreetToken, "العمارة", "العمارة", true},
      {"street", kStreetToken, "والرقم", "والرقم", false},
      {"street", kStreetToken, "زنقتنا", "زنقة", true},
      {"street", kStreetToken, "بلادنا", "بلاد", true},
      {"street", kStreetToken, "عمارتنا", "عمارة", false},
      {"street", kStreetToken, "بابنا", "باب", false},
      {"street", kStreetToken, "رقمو", "رقم", false},
      {"street", kStreetToken, "فالزنقة", "الزنقة", false},
      {"org", kOrgToken, "الشركة", "الشركة", true},
      {"org", kOrgToken, "شركتنا", "شركة", true},
      {"org", kOrgToken, "لشركة", "لشركة", false},
      {"event", kEventToken, "العرس", "العرس", true},
      {"event", kEventToken, "عرسها", "عرس", true},
      {"event", kEventToken, "عرسها", "عرسها", false},
      {"facility", kFacilityToken, "الحمام", "الحمام", true},
      {"facility", kFacilityToken, "ومسجد", "ومسجد", true},
      {"facility", kFacilityToken, "والجامعة", "والجامعة", false},
      {"facility", kFacilityToken, "للمستشفى", "للمستشفى", false},
      {"facility", kFacilityToken, "للمستشفى", "مستشفى", true},
      {"facility", kFacilityToken, "بالسوق", "السوق", false},
      {"facility", kFacilityToken, "شركة", "شركة", false},
      // Only the institution test gives the base form the article and conjunction variants.
      {"institution", kInstitutionToken, "بالمدرسة", "المدرسة", true},
      {"institution", kInstitutionToken, "للكلية", "وكلية", true},
      {"institution", kInstitutionToken, "السوق", "سوق", false},
      {"institution", kInstitutionToken, "للكلية", "للكلية", false},
  };
  for (const TriggerCase& c : cases) {
    EXPECT_EQ(has(c.fact, c.text, c.base), c.expected) << c.kind << ' ' << c.text << ' ' << c.base;
  }
}

// Every variant of every entry is a trigger as the text. As a base form only the entry itself
// counts (all forms for an institution), and for a street word only the eight area words.
TEST(TriggerTests, EveryEntryAndItsVariantsAreTriggers) {
  enum class Base { Exact, AllForms, AreaWordsOnly };
  std::vector<std::string_view> facility(kPlaceTriggers.begin(), kPlaceTriggers.end());
  facility.insert(facility.end(), kInstitutionTriggers.begin(), kInstitutionTriggers.end());
  const WordTable kFacilityAll = facility;
  struct Kind {
    const char* name;
    std::uint32_t fact;
    WordTable entries;
    Base base;
  } kinds[] = {
      {"title", kTitleToken, kTitleTriggers, Base::Exact},
      {"street", kStreetToken, kStreetTriggers, Base::AreaWordsOnly},
      {"org", kOrgToken, kOrgTriggers, Base::Exact},
      {"event", kEventToken, kEventTriggers, Base::Exact},
      {"facility", kFacilityToken, kPlaceTriggers, Base::Exact},
      {"facility", kFacilityToken, kInstitutionTriggers, Base::Exact},
      {"institution", kInstitutionToken, kInstitutionTriggers, Base::AllForms},
  };
  for (const Kind& k : kinds) {
    for (std::string_view entry : k.entries) {
      const std::string e(entry);
      std::vector<std::string> forms = {e, "ال" + e, "و" + e};
      if (e.starts_with("ال")) forms.emplace_back(e.substr(4));
      for (const std::string& f : forms) {
        EXPECT_TRUE(has(k.fact, f, "-")) << k.name << ' ' << f;
        const WordTable exact = k.base == Base::AreaWordsOnly
                                    ? k.entries.first(kStreetAreaWords)
                                    : (k.name == std::string_view("facility") ? kFacilityAll
                                                                              : k.entries);
        const bool base = k.base == Base::AllForms ||
                          std::find(exact.begin(), exact.end(), f) != exact.end();
        EXPECT_EQ(has(k.fact, "-", f), base) << k.name << " base " << f;
      }
    }
  }
  for (std::string_view w : kStopWords) EXPECT_TRUE(has(kBoundaryToken, w)) << w;
}

TEST(TriggerTests, TokenFormUsesMatchedStemAsBase) {
  std::vector<TokenAnalysis> tokens(2);
  tokens[0].token = "زنقتنا";
  tokens[1] = tokens[0];
  tokens[1].stem = StemMatch{"زنقة", std::nullopt, "نا", false};
  const std::vector<std::uint32_t> facts = token_facts(rule_words(), tokens);
  EXPECT_FALSE(facts[0] & kStreetToken);
  EXPECT_TRUE(facts[1] & kStreetToken);
}

TEST(OrgQualifier, OneFinalTaaAndOptionalArticle) {
  const WordCase cases[] = {
      {"الوطنية", true},  {"الوطني", true},  {"وطنية", true},   {"وطني", true},
      {"العامة", true},   {"عامة", true},    {"الإقليمية", true}, {"مركزي", true},
      {"العاملة", false}, {"الوطنيةة", false}, {"والوطني", false}, {"ة", false},
      {"", false},        {"لوطني", false},  {"الوطنيين", false},
  };
  for (const WordCase& c : cases) EXPECT_EQ(has(kQualifierToken, c.word), c.expected) << c.word;
}

TEST(NameConnector, ExactOnly) {
  EXPECT_TRUE(has(kConnectorToken, "بن"));
  EXPECT_TRUE(has(kConnectorToken, "بنت"));
  EXPECT_TRUE(has(kConnectorToken, "عبد"));
  EXPECT_FALSE(has(kConnectorToken, "ابن"));
  EXPECT_FALSE(has(kConnectorToken, "عبدالله"));
  EXPECT_FALSE(has(kConnectorToken, "-", "بن"));  // the text only
}

}  // namespace
}  // namespace kelvora::ner
