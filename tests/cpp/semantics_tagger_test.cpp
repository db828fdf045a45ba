// tag_semantics over lists of token texts: the patterns, then the context rules in order.

#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "semantics/semantic_tag.hpp"
#include "semantics/tagger.hpp"

namespace kelvora {
namespace {

std::vector<std::string> names_of(const std::vector<OptionalTag>& tags) {
  std::vector<std::string> out;
  for (const OptionalTag& t : tags) out.emplace_back(t ? tag_name(*t) : "-");
  return out;
}

std::string joined(const std::vector<std::string_view>& tokens) {
  std::string s;
  for (std::string_view t : tokens) (s += s.empty() ? "" : " | ") += t;
  return s;
}

struct PhraseCase {
  std::vector<std::string_view> tokens;
  std::vector<std::string> expected;  // one tag name per token, "-" for none
};

void expect_phrases(const std::vector<PhraseCase>& cases) {
  for (const PhraseCase& c : cases) {
    ASSERT_EQ(c.tokens.size(), c.expected.size()) << "bad case: " << joined(c.tokens);
    EXPECT_EQ(names_of(tag_semantics(c.tokens)), c.expected) << "tokens: " << joined(c.tokens);
  }
}

TEST(TagName, FourteenDistinctUpperCaseNames) {
  const std::vector<std::pair<SemanticTag, std::string_view>> all = {
      {SemanticTag::Punct, "PUNCT"},     {SemanticTag::Email, "EMAIL"},
      {SemanticTag::Url, "URL"},         {SemanticTag::Phone, "PHONE"},
      {SemanticTag::Percent, "PERCENT"}, {SemanticTag::Decimal, "DECIMAL"},
      {SemanticTag::Cardinal, "CARDINAL"}, {SemanticTag::Date, "DATE"},
      {SemanticTag::Time, "TIME"},       {SemanticTag::Money, "MONEY"},
      {SemanticTag::Measure, "MEASURE"}, {SemanticTag::Address, "ADDRESS"},
      {SemanticTag::Ordinal, "ORDINAL"}, {SemanticTag::Fraction, "FRACTION"},
  };
  std::set<std::string_view> distinct;
  for (const auto& [tag, name] : all) {
    EXPECT_EQ(tag_name(tag), name);
    distinct.insert(tag_name(tag));
  }
  EXPECT_EQ(distinct.size(), 14u);
}

TEST(TagSemantics, MoneyAndMeasures) {
  expect_phrases({
      {{"درهم"}, {"MONEY"}},
      {{"3", "دراهم"}, {"MONEY", "MONEY"}},
      {{"3.5", "دراهم"}, {"MONEY", "MONEY"}},
      // The number word is CARDINAL by the time the pass reaches the money word.
      {{"خمسة", "دراهم"}, {"MONEY", "MONEY"}},
      {{"الدراهم"}, {"-"}},  // no article stripping
      {{"سنتيم"}, {"MONEY"}},  // also a unit, but the money rule comes first
      {{"50", "سنتيم"}, {"MONEY", "MONEY"}},
      {{"كيلو"}, {"MEASURE"}},
      {{"10", "كيلو"}, {"MEASURE", "MEASURE"}},
      {{"2024", "كيلو"}, {"DATE", "MEASURE"}},  // a year is not a number for the rules
      {{"ميلي أمبير"}, {"MEASURE"}},
      {{"ميلي", "أمبير"}, {"-", "MEASURE"}},
      {{"5", "كيلومتر مربع"}, {"MEASURE", "MEASURE"}},
  });
}

TEST(TagSemantics, TimeUnits) {
  expect_phrases({
      {{"ساعة"}, {"TIME"}},
      {{"نص", "ساعة"}, {"TIME", "TIME"}},  // a fraction before a time unit counts
      {{"2", "ساعات"}, {"TIME", "TIME"}},
      {{"جوج", "ساعات"}, {"TIME", "TIME"}},
      {{"3", "ربع", "ساعة"}, {"CARDINAL", "TIME", "TIME"}},
      {{"3", "ساعة", "درهم"}, {"TIME", "TIME", "MONEY"}},  // 3 is TIME now, not numeric
  });
}

TEST(TagSemantics, HourHeadWordTakesOnlyADigitNumber) {
  expect_phrases({
      {{"الساعة", "3"}, {"TIME", "TIME"}},
      {{"الساعه", "٣"}, {"TIME", "TIME"}},
      {{"الساعة", "3.5"}, {"TIME", "TIME"}},
      // The head word reads the next tag before the pass reaches the number word.
      {{"الساعة", "تلاتة"}, {"-", "CARDINAL"}},
      {{"الساعة", "10:30"}, {"-", "TIME"}},  // a clock time is not numeric
      {{"الساعة"}, {"-"}},
      {{"الساعة", "3", "دراهم"}, {"TIME", "TIME", "MONEY"}},
  });
}

TEST(TagSemantics, NumberLinkAndPartOfDay) {
  expect_phrases({
      {{"3", "د", "الليل"}, {"TIME", "TIME", "TIME"}},
      {{"3", "ديال", "الصباح"}, {"TIME", "TIME", "TIME"}},
      {{"خمسة", "د", "العشية"}, {"TIME", "TIME", "TIME"}},
      {{"3", "دالليل"}, {"TIME", "TIME"}},
      {{"دالليل"}, {"TIME"}},
      {{"د"}, {"-"}},
      {{"د", "الليل"}, {"-", "-"}},
      {{"3", "د"}, {"CARDINAL", "-"}},
      {{"3", "د", "الدار"}, {"CARDINAL", "-", "-"}},
      {{"الصباح"}, {"-"}},
      {{"8", "الصباح"}, {"TIME", "TIME"}},
      {{"8", "مساءً"}, {"TIME", "TIME"}},
      {{"8", "مساءا"}, {"CARDINAL", "-"}},  // plain alef, not the tanwin
      {{"10دالليل"}, {"TIME"}},
  });
}

TEST(TagSemantics, Midnight) {
  expect_phrases({
      {{"منتصف", "الليل"}, {"TIME", "TIME"}},
      {{"منتصف", "ليلة"}, {"TIME", "TIME"}},
      {{"منتصف", "النهار"}, {"TIME", "TIME"}},
      {{"منتصف"}, {"-"}},
      {{"منتصف", "الشهر"}, {"-", "-"}},
  });
}

TEST(TagSemantics, HourWordsOnlyInClockContext) {
  expect_phrases({
      {{"الوحدة"}, {"TIME"}},  // phrase start
      {{"في", "الوحدة"}, {"-", "TIME"}},
      {{"فـ", "الخمسة"}, {"-", "TIME"}},
      {{"لـ", "الستة"}, {"-", "TIME"}},
      {{"إلى", "العشرة"}, {"-", "TIME"}},
      {{"حتى", "الحداش"}, {"-", "TIME"}},
      {{"حتي", "الحداش"}, {"-", "-"}},  // ya instead of alef maksura
      {{"ل", "الستة"}, {"-", "-"}},     // no tatweel
      {{"مشيت", "الوحدة", "معاه"}, {"-", "-", "-"}},
      {{"جا", "الوحدة", "ونص"}, {"-", "TIME", "TIME"}},
      {{"جا", "العشرة", "دالليل"}, {"-", "TIME", "TIME"}},
      // Tagged TIME by its next word, the hour is not numeric for the link rule.
      {{"جا", "الجوج", "د", "الليل"}, {"-", "TIME", "-", "-"}},
      {{"جا", "الجوج", "الليل"}, {"-", "TIME", "-"}},
  });
}

TEST(TagSemantics, OrdinalLookingHourWordsAreNeverOrdinal) {
  for (std::string_view w : {"الرابعة", "الخامسة", "السادسة", "السابعة"}) {
    expect_phrases({
        {{w}, {"TIME"}},
        {{"قريت", w, "مزيان"}, {"-", "-", "-"}},
        {{"ف", w}, {"-", "TIME"}},
        {{"قريت", w}, {"-", "-"}},
    });
  }
  // An ordinal that is not an hour word still is one.
  expect_phrases({{{"قريت", "الرابع", "مزيان"}, {"-", "ORDINAL", "-"}}});
}

TEST(TagSemantics, HourFractions) {
  expect_phrases({
      {{"الوحدة", "ونص"}, {"TIME", "TIME"}},
      {{"3", "ونص"}, {"TIME", "TIME"}},
      {{"3.5", "وربع"}, {"TIME", "TIME"}},
      {{"10:30", "وونص"}, {"TIME", "TIME"}},
      {{"تلاتة", "وتلت"}, {"TIME", "TIME"}},
      {{"ونص"}, {"-"}},
      {{"مشا", "ونص"}, {"-", "-"}},
      {{"2024", "ونص"}, {"DATE", "-"}},
  });
}

TEST(TagSemantics, DurationsAndDates) {
  expect_phrases({
      {{"سنين"}, {"-"}},
      {{"3", "سنين"}, {"DATE", "DATE"}},
      {{"عشرة", "أيام"}, {"DATE", "DATE"}},
      {{"1.5", "شهر"}, {"DATE", "DATE"}},
      {{"15", "مارس"}, {"DATE", "DATE"}},
      {{"خمسة", "مارس"}, {"DATE", "DATE"}},
      {{"1.5", "مارس"}, {"DECIMAL", "DATE"}},  // a decimal is no day of the month
      {{"مارس"}, {"DATE"}},
      {{"ذو الحجة"}, {"DATE"}},
      {{"ذو", "الحجة"}, {"-", "-"}},
      {{"اليوم"}, {"DATE"}},
      {{"يوم"}, {"-"}},
  });
}

TEST(TagSemantics, SingleWordRules) {
  expect_phrases({
      {{"رقم", "5"}, {"ADDRESS", "CARDINAL"}},
      {{"زنقة", "الحرية"}, {"ADDRESS", "-"}},
      {{"التالتة"}, {"ORDINAL"}},
      {{"ربع"}, {"FRACTION"}},
      {{"جوج"}, {"CARDINAL"}},
      {{"ربعة"}, {"CARDINAL"}},
      {{"salam", "labas"}, {"-", "-"}},
  });
}

// Phones, years, clock times and the like are never retagged; only the neighbouring
// numeric, fraction or time tag a rule names is.
TEST(TagSemantics, PatternTagsSurviveTheContextPass) {
  expect_phrases({
      {{"0612345678", "درهم"}, {"PHONE", "MONEY"}},
      {{"612345678", "درهم"}, {"MONEY", "MONEY"}},
      {{"06 12 34 56 78", "دراهم"}, {"PHONE", "MONEY"}},
      {{"10:30%"}, {"PERCENT"}},
      {{"٪٥"}, {"-"}},
      {{"٥٪"}, {"PERCENT"}},
      {{"50%", "درهم"}, {"PERCENT", "MONEY"}},
      {{"!", "درهم"}, {"PUNCT", "MONEY"}},
      {{"www.x.ma", "ساعة"}, {"URL", "TIME"}},
      {{"2024", "سنين"}, {"DATE", "-"}},
      {{"1990-2000", "مارس"}, {"DATE", "DATE"}},
      {{"ab@c.de", "3", "دراهم"}, {"EMAIL", "MONEY", "MONEY"}},
  });
}

TEST(TagSemantics, OneEntryPerToken) {
  EXPECT_TRUE(tag_semantics({}).empty());

  // A long phrase of mixed content, malformed bytes and empty texts included.
  const std::vector<std::string_view> pattern = {
      "3", "دراهم", "ف", "الحانوت", "", "\xff\xfe", "الساعة", "10", ".", "منتصف"};
  std::vector<std::string_view> tokens;
  for (int k = 0; k < 20000; ++k) tokens.insert(tokens.end(), pattern.begin(), pattern.end());
  const std::vector<OptionalTag> tags = tag_semantics(tokens);
  ASSERT_EQ(tags.size(), tokens.size());
  // The rules reach across the repeat boundary ("منتصف" then "3"), so compare a middle slice
  // with the same slice of a short run.
  const std::vector<OptionalTag> small = tag_semantics(pattern);
  for (std::size_t j = 0; j < pattern.size(); ++j) {
    EXPECT_EQ(tags[5 * pattern.size() + j], small[j]) << j;
  }
  EXPECT_EQ(names_of(small), (std::vector<std::string>{"MONEY", "MONEY", "-", "-", "PUNCT", "-",
                                                       "TIME", "TIME", "PUNCT", "-"}));
}

}  // namespace
}  // namespace kelvora
