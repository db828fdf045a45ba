// The word tests of the trigger rules, on plain words and hand-made tokens.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ner_mod/vocabulary.hpp"

namespace kelvora::ner {
namespace {

struct WordCase {
  std::string_view word;
  bool expected;
};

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
  for (const WordCase& c : cases) EXPECT_EQ(is_boundary_word(c.word), c.expected) << c.word;
}

TEST(MatchesTrigger, OneArticleOrConjunctionAtMost) {
  const WordCase institution[] = {
      {"مستشفى", true},        {"المستشفى", true},  {"ومستشفى", true},
      {"للمستشفى", false},     {"والمستشفى", false}, {"مستشفيات", false},
      {"ال", false},           {"و", false},        {"", false},
  };
  for (const WordCase& c : institution) {
    EXPECT_EQ(matches_trigger(c.word, kInstitutionTriggers), c.expected) << c.word;
  }
  // An entry carrying the article matches the word without it.
  EXPECT_TRUE(matches_trigger("أستاذ", kTitleTriggers));
  EXPECT_TRUE(matches_trigger("حاج", kTitleTriggers));
  EXPECT_FALSE(matches_trigger("وأستاذ", kTitleTriggers));
  EXPECT_TRUE(matches_trigger("حي", kStreetTriggers));
  EXPECT_TRUE(matches_trigger("الحي", kStreetTriggers));
}

// Each trigger test: the text through matches_trigger on T, the base form exactly on B.
struct TriggerCase {
  const char* kind;
  bool (*test)(std::string_view, std::string_view) noexcept;
  std::string_view text;
  std::string_view base;
  bool expected;
};

TEST(TriggerTests, TextAgainstTriggersBaseAgainstBaseTable) {
  const TriggerCase cases[] = {
      {"title", is_title_trigger, "الحاج", "الحاج", true},
      {"title", is_title_trigger, "والشيخة", "والشيخة", true},
      {"title", is_title_trigger, "للشيخة", "للشيخة", false},
      {"title", is_title_trigger, "لمولاي", "مولاي", true},
      {"title", is_title_trigger, "لمولاي", "لمولاي", false},
      {"title", is_title_trigger, "بالحاج", "حاج", true},
      {"title", is_title_trigger, "بالحاج", "ال", false},
      {"street", is_street_trigger, "الزنقة", "الزنقة", true},
      {"street", is_street_trigger, "العمارة", "العمارة", true},
      {"street", is_street_trigger, "والرقم", "والرقم", false},
      {"street", is_street_trigger, "زنقتنا", "زنقة", true},
      {"street", is_street_trigger, "بلادنا", "بلاد", true},
      {"street", is_street_trigger, "عمارتنا", "عمارة", false},
      {"street", is_street_trigger, "بابنا", "باب", false},
      {"street", is_street_trigger, "رقمو", "رقم", false},
      {"street", is_street_trigger, "فالزنقة", "الزنقة", false},
      {"org", is_org_trigger, "الشركة", "الشركة", true},
      {"org", is_org_trigger, "شركتنا", "شركة", true},
      {"org", is_org_trigger, "لشركة", "لشركة", false},
      {"event", is_event_trigger, "العرس", "العرس", true},
      {"event", is_event_trigger, "عرسها", "عرس", true},
      {"event", is_event_trigger, "عرسها", "عرسها", false},
      {"facility", is_facility_trigger, "الحمام", "الحمام", true},
      {"facility", is_facility_trigger, "ومسجد", "ومسجد", true},
      {"facility", is_facility_trigger, "والجامعة", "والجامعة", false},
      {"facility", is_facility_trigger, "للمستشفى", "للمستشفى", false},
      {"facility", is_facility_trigger, "للمستشفى", "مستشفى", true},
      {"facility", is_facility_trigger, "بالسوق", "السوق", false},
      {"facility", is_facility_trigger, "شركة", "شركة", false},
      // Only the institution test gives the base form the article and conjunction variants.
      {"institution", is_institution_trigger, "بالمدرسة", "المدرسة", true},
      {"institution", is_institution_trigger, "للكلية", "وكلية", true},
      {"institution", is_institution_trigger, "السوق", "سوق", false},
      {"institution", is_institution_trigger, "للكلية", "للكلية", false},
  };
  for (const TriggerCase& c : cases) {
    EXPECT_EQ(c.test(c.text, c.base), c.expected) << c.kind << ' ' << c.text << ' ' << c.base;
  }
}

// Every form that matches_trigger accepts, for every entry: the token tests must agree with
// the plain table scan on all of them. As a base form only the entry itself counts (all forms
// for an institution), and for a street word only the eight area words.
TEST(TriggerTests, EveryEntryAndItsVariantsAreTriggers) {
  enum class Base { Exact, AllForms, AreaWordsOnly };
  std::vector<std::string_view> facility(kPlaceTriggers.begin(), kPlaceTriggers.end());
  facility.insert(facility.end(), kInstitutionTriggers.begin(), kInstitutionTriggers.end());
  const WordTable kFacilityAll = facility;
  struct Kind {
    const char* name;
    bool (*test)(std::string_view, std::string_view) noexcept;
    WordTable entries;
    Base base;
  } kinds[] = {
      {"title", is_title_trigger, kTitleTriggers, Base::Exact},
      {"street", is_street_trigger, kStreetTriggers, Base::AreaWordsOnly},
      {"org", is_org_trigger, kOrgTriggers, Base::Exact},
      {"event", is_event_trigger, kEventTriggers, Base::Exact},
      {"facility", is_facility_trigger, kPlaceTriggers, Base::Exact},
      {"facility", is_facility_trigger, kInstitutionTriggers, Base::Exact},
      {"institution", is_institution_trigger, kInstitutionTriggers, Base::AllForms},
  };
  for (const Kind& k : kinds) {
    for (std::string_view entry : k.entries) {
      const std::string e(entry);
      std::vector<std::string> forms = {e, "ال" + e, "و" + e};
      if (e.starts_with("ال")) forms.emplace_back(e.substr(4));
      for (const std::string& f : forms) {
        EXPECT_TRUE(k.test(f, "-")) << k.name << ' ' << f;
        const WordTable exact = k.base == Base::AreaWordsOnly
                                    ? k.entries.first(kStreetAreaWords)
                                    : (k.name == std::string_view("facility") ? kFacilityAll
                                                                              : k.entries);
        const bool base = k.base == Base::AllForms ||
                          std::find(exact.begin(), exact.end(), f) != exact.end();
        EXPECT_EQ(k.test("-", f), base) << k.name << " base " << f;
      }
    }
  }
  for (std::string_view w : kStopWords) EXPECT_TRUE(is_boundary_word(w)) << w;
}

TEST(TriggerTests, TokenFormUsesMatchedStemAsBase) {
  TokenAnalysis plain;
  plain.token = "زنقتنا";
  EXPECT_FALSE(is_street_trigger(plain));
  TokenAnalysis stripped = plain;
  stripped.stem = StemMatch{"زنقة", std::nullopt, "نا", false};
  EXPECT_TRUE(is_street_trigger(stripped));
}

TEST(OrgQualifier, OneFinalTaaAndOptionalArticle) {
  const WordCase cases[] = {
      {"الوطنية", true},  {"الوطني", true},  {"وطنية", true},   {"وطني", true},
      {"العامة", true},   {"عامة", true},    {"الإقليمية", true}, {"مركزي", true},
      {"العاملة", false}, {"الوطنيةة", false}, {"والوطني", false}, {"ة", false},
      {"", false},        {"لوطني", false},  {"الوطنيين", false},
  };
  for (const WordCase& c : cases) EXPECT_EQ(is_org_qualifier(c.word), c.expected) << c.word;
}

TEST(NameConnector, ExactOnly) {
  EXPECT_TRUE(is_name_connector("بن"));
  EXPECT_TRUE(is_name_connector("بنت"));
  EXPECT_TRUE(is_name_connector("عبد"));
  EXPECT_FALSE(is_name_connector("ابن"));
  EXPECT_FALSE(is_name_connector("عبدالله"));
}

}  // namespace
}  // namespace kelvora::ner
