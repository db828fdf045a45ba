// classify_token and its helpers: the tag of one token seen alone.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "semantics/semantic_tag.hpp"
#include "semantics/tagger.hpp"
#include "semantics/token_patterns.hpp"

namespace kelvora {
namespace {

std::string name_of(OptionalTag tag) { return tag ? std::string(tag_name(*tag)) : "-"; }

struct ClassifyCase {
  std::string_view token;
  std::string_view expected;  // tag name, or "-" for no tag
};

void expect_cases(std::initializer_list<ClassifyCase> cases) {
  for (const ClassifyCase& c : cases) {
    EXPECT_EQ(name_of(classify_token(c.token)), c.expected) << "token: \"" << c.token << '"';
  }
}

TEST(ClassifyToken, Punctuation) {
  expect_cases({
      {".", "PUNCT"}, {"؟", "PUNCT"}, {"،", "PUNCT"}, {"؛", "PUNCT"}, {"«", "PUNCT"},
      {"»", "PUNCT"}, {"`", "PUNCT"}, {"\\", "PUNCT"}, {"...", "PUNCT"}, {"?!", "PUNCT"},
      {"", "PUNCT"},  // vacuously all punctuation; the tokenizer never makes one
      {"+", "-"}, {"@", "-"}, {"#", "-"}, {"٫", "DECIMAL"},  // U+066B is no punctuation
      {".a", "-"},
  });
}

TEST(ClassifyToken, EmailNeedsSixBytesAnAtAndADot) {
  expect_cases({
      {"a@b.c", "-"},       // five bytes
      {"ab@c.d", "EMAIL"},  // six
      {"xx.y@z", "EMAIL"},  // the dot may come first
      {"abcdef@", "-"},     // no dot
      {"ab.cdef", "-"},     // no at
  });
}

TEST(ClassifyToken, UrlPrefixesAreExactAndCaseSensitive) {
  expect_cases({
      {"http://x", "URL"}, {"https://hespress.com/a?b", "URL"}, {"www.le360.ma", "URL"},
      {"WWW.le360.ma", "-"}, {"Http://x", "-"}, {"ftp://x", "-"}, {"xwww.a.ma", "-"},
  });
}

// Test 4 comes before the cardinal test, so phone-shaped digit strings are never CARDINAL.
TEST(ClassifyToken, PhoneAgainstCardinal) {
  expect_cases({
      {"0612345678", "PHONE"},
      {"06 12 34 56 78", "PHONE"},
      {"05-22-33-44-55", "PHONE"},
      {"+212612345678", "PHONE"},
      {"(0612345678)", "-"},         // first character is neither '+' nor '0'
      {"0712345678)", "PHONE"},
      {"061234567", "PHONE"},        // nine digits
      {"0612345678901", "PHONE"},    // thirteen
      {"06123456789012", "CARDINAL"},  // fourteen
      {"06123456", "CARDINAL"},      // eight
      {"0612345", "CARDINAL"},
      {"612345678", "CARDINAL"},     // no leading 0
      {"212612345678", "CARDINAL"},  // 212 without '+'
      {"0812345678", "CARDINAL"},    // wrong prefix
      {"+33612345678", "-"},
      {"٠٦١٢٣٤٥٦٧٨", "CARDINAL"},  // Arabic-Indic digits are not phone digits
  });
}

TEST(ClassifyToken, Percent) {
  expect_cases({
      {"50%", "PERCENT"}, {"%", "PERCENT"}, {"٥٪", "PERCENT"}, {"٪", "PERCENT"},
      {"٪٥", "-"}, {"%5", "-"}, {"بالمئة", "PERCENT"}, {"بالميت", "PERCENT"},
      {"بالمية", "-"}, {"10:30%", "PERCENT"}, {"3.5%", "PERCENT"}, {"abc%", "PERCENT"},
  });
}

TEST(ClassifyToken, YearRange) {
  expect_cases({
      {"1990-2000", "DATE"}, {"١٩٩٠-٢٠٠٠", "DATE"}, {"1800-0000", "DATE"},
      {"2100-9999", "DATE"}, {"1990\u00A0-\u2003\u20002000", "DATE"},
      {"1700-1800", "-"}, {"2101-2200", "-"}, {"1990-200", "-"}, {"1990-20000", "-"},
      {"1990-", "-"}, {"-1990", "-"}, {"1990-2000-2010", "-"}, {"1990-20a0", "-"},
      {"۱۹۹۰-۲۰۰۰", "-"},  // extended Arabic-Indic digits are not digits
  });
}

TEST(ClassifyToken, Decimal) {
  expect_cases({
      {"3.5", "DECIMAL"}, {"٣٫٥", "DECIMAL"}, {"3٫5", "DECIMAL"}, {"٣.٥", "DECIMAL"},
      {"5.", "DECIMAL"}, {".5", "DECIMAL"}, {"٫", "DECIMAL"}, {"12٫", "DECIMAL"},
      {"1.5٫2", "-"},  // with U+066B present only it splits, and '.' is no digit
      {"1٫5٫2", "-"}, {"1.2.3", "-"}, {"3.x", "-"}, {"۳.۵", "-"},
      // ':', '-' and '@' are no digits either: the piece before the dot fails, and a clock
      // time with more text after it is what "1:2.5" (one tokenizer word) really is.
      {"3-.5", "-"}, {"1@2.5", "-"}, {"1:2.5", "TIME"}, {"12:30٫5", "TIME"},
  });
}

TEST(ClassifyToken, YearsAndCardinals) {
  expect_cases({
      {"2024", "DATE"}, {"١٩٩٠", "DATE"}, {"1800", "DATE"}, {"2100", "DATE"}, {"1٩9٠", "DATE"},
      {"1799", "CARDINAL"}, {"2101", "CARDINAL"}, {"0200", "CARDINAL"}, {"12345", "CARDINAL"},
      {"٣", "CARDINAL"}, {"1٢3", "CARDINAL"}, {"0", "CARDINAL"},
      {"99999999999999999999999", "CARDINAL"},  // no value is computed
      {"۳", "-"}, {"3a", "-"}, {"Ⅻ", "-"},
  });
}

TEST(ClassifyToken, ClockTime) {
  expect_cases({
      {"10:30", "TIME"}, {"9:05", "TIME"}, {"٩:٣٠", "TIME"}, {"0:0", "TIME"}, {"23:59", "TIME"},
      {"+7:30", "TIME"}, {"007:000059", "TIME"},
      {"24:00", "-"}, {"10:60", "-"}, {"10:30:00", "-"}, {":30", "-"}, {"10:", "-"},
      {"+:30", "-"}, {"-7:30", "-"}, {"4294967296:00", "-"},
  });
}

TEST(ClassifyToken, ClockFollowedByMoreText) {
  expect_cases({
      {"10:30+", "TIME"}, {"١٠:٣٠+", "TIME"}, {"10:30h", "TIME"}, {"9:5min", "TIME"},
      {"24:30+", "-"}, {"10:60+", "-"}, {"10:+", "-"}, {"+7:30h", "-"},  // h must be all digits
      {"10:30+:", "-"},  // two colons
  });
}

TEST(ClassifyToken, Decades) {
  expect_cases({
      {"الثمانينات", "DATE"}, {"80ينات", "DATE"}, {"ال80ينات", "DATE"}, {"٨٠ينات", "DATE"},
      {"ال٨٠ينات", "DATE"}, {"1ينات", "DATE"}, {"80يناتهوما", "DATE"},
      {"ينات", "-"}, {"ثمانينات", "-"}, {"80ين", "-"}, {"x80ينات", "-"},
  });
}

TEST(ClassifyToken, DigitsGluedToADayPart) {
  expect_cases({
      {"10دالليل", "TIME"}, {"٨دالصباح", "TIME"}, {"3دلعشية", "TIME"}, {"12دنهار", "TIME"},
      {"دالليل", "-"}, {"x10دالليل", "-"}, {"10الليل", "-"}, {"۸دالصباح", "-"},
  });
}

TEST(ClassifyToken, WordsHaveNoPattern) {
  expect_cases({{"درهم", "-"}, {"salam", "-"}, {"wa7ed", "-"}, {"3ayn", "-"}, {"ساعة", "-"}});
}

TEST(ClassifyToken, MalformedUtf8NeverFails) {
  // Stray bytes decode as replacement characters, which belong to no pattern.
  expect_cases({{"\xff", "-"}, {"\xd9", "-"}, {"1\xd9", "-"}, {"\xe0\xd9\xa0", "-"}});
}

TEST(ToAsciiDigits, ReplacesArabicIndicDigitsOnly) {
  EXPECT_EQ(to_ascii_digits("٠١٢٣٤٥٦٧٨٩"), "0123456789");
  EXPECT_EQ(to_ascii_digits("a٣b 4"), "a3b 4");
  EXPECT_EQ(to_ascii_digits("۳٫٥"), "۳٫5");  // extended digits and U+066B stay
  EXPECT_EQ(to_ascii_digits(""), "");
}

TEST(ParseUnsigned, Table) {
  struct Case {
    std::string_view text;
    std::optional<std::uint32_t> expected;
  };
  const Case cases[] = {
      {"0", 0u}, {"42", 42u}, {"+5", 5u}, {"+0", 0u}, {"007", 7u},
      {"4294967295", 4294967295u}, {"000000000000004294967295", 4294967295u},
      {"4294967296", std::nullopt}, {"99999999999999999999", std::nullopt},
      {"", std::nullopt}, {"+", std::nullopt}, {"-1", std::nullopt}, {"++1", std::nullopt},
      {"1+", std::nullopt}, {"1a", std::nullopt}, {" 1", std::nullopt},
      {"٣", std::nullopt},  // ASCII digits only; callers convert first
  };
  for (const Case& c : cases) EXPECT_EQ(parse_unsigned(c.text), c.expected) << c.text;
}

TEST(IsYearRange, TrimsUnicodeWhiteSpaceAroundEachYear) {
  EXPECT_TRUE(is_year_range("1990-2000"));
  EXPECT_TRUE(is_year_range(" 1990 - 2000 "));
  EXPECT_TRUE(is_year_range("\t1990\u3000-\u00852000\u202F"));
  EXPECT_FALSE(is_year_range("19 90-2000"));  // inner space is not trimmed
  EXPECT_FALSE(is_year_range(" - "));
  EXPECT_FALSE(is_year_range("1990\u200B-2000"));  // zero-width space is not White_Space
  EXPECT_FALSE(is_year_range("1990–2000"));        // en dash does not split
}

}  // namespace
}  // namespace kelvora
