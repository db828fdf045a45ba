// Arabic normalization: the character mapping, the collapse of runs and spaces, trimming.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "common/unicode_props.hpp"
#include "common/utf8.hpp"
#include "textprep/arabic.hpp"

namespace kelvora {
namespace {

std::string u8(std::u32string_view cps) { return encode_utf8(cps); }

struct Case {
  const char* name;
  std::u32string in;
  std::u32string want;
};

void check_normalize(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(normalize_arabic(u8(c.in)), u8(c.want));
  }
}

TEST(NormalizeArabic, CharacterMapping) {
  check_normalize({
      {"fathatan dropped, hamza alef bare, spaces collapsed and trimmed",
       U"  \u0623\u0647\u0644\u0627\u064B   \u0648\u0633\u0647\u0644\u0627\u064B  ",
       U"\u0627\u0647\u0644\u0627 \u0648\u0633\u0647\u0644\u0627"},
      {"tatweel dropped", U"\u0643\u062A\u0640\u0640\u0640\u0627\u0628",
       U"\u0643\u062A\u0627\u0628"},
      {"superscript alef dropped", U"\u0647\u0670\u0630\u0627", U"\u0647\u0630\u0627"},
      {"first and last code point of the diacritic range", U"\u0628\u064B\u062A\u065F",
       U"\u0628\u062A"},
      {"madda and hamza below become bare alef", U"\u0622\u0628 \u0625\u0628",
       U"\u0627\u0628 \u0627\u0628"},
      {"Farsi yeh becomes yeh", U"\u06CC", U"\u064A"},
      {"alef maqsura unchanged", U"\u0649", U"\u0649"},
      {"teh marbuta unchanged", U"\u0629", U"\u0629"},
      {"other hamza forms, wasla and Moroccan letters unchanged",
       U"\u0671\u0621\u0624\u0626\u06A9\u06AF\u06AD\u067E\u06A4\u0686",
       U"\u0671\u0621\u0624\u0626\u06A9\u06AF\u06AD\u067E\u06A4\u0686"},
      {"Latin and ASCII digits unchanged", U"Salam 2024", U"Salam 2024"},
  });
}

TEST(NormalizeArabic, CollapsesRunsOfOneArabicLetter) {
  check_normalize({
      {"seven heh", U"\u0647\u0647\u0647\u0647\u0647\u0647\u0647", U"\u0647"},
      {"double lam without shadda", U"\u0627\u0644\u0644\u0647", U"\u0627\u0644\u0647"},
      {"shadda removed first, then the letters meet", U"\u0645\u0651\u0645", U"\u0645"},
      {"meem fatha meem sukun", U"\u0645\u064E\u0645\u0652", U"\u0645"},
      {"hamza alef then bare alef", U"\u0623\u0627", U"\u0627"},
      {"a space keeps two runs apart", U"\u0647\u0647 \u0647\u0647", U"\u0647 \u0647"},
      {"extended Arabic-Indic digits collapse", U"\u06F1\u06F1", U"\u06F1"},
      {"Arabic-Indic digits stay", U"\u0661\u0661", U"\u0661\u0661"},
      {"Arabic comma collapses", U"\u060C\u060C", U"\u060C"},
      {"presentation forms collapse", U"\uFEFB\uFEFB\uFEFB", U"\uFEFB"},
      {"tripled Latin o stays", U"cooool", U"cooool"},
      {"ASCII digits stay", U"2000", U"2000"},
  });
}

TEST(NormalizeArabic, SpacesAndTrimming) {
  check_normalize({
      {"empty", U"", U""},
      {"spaces only", U"     ", U""},
      {"two spaces become one", U"a  b", U"a b"},
      {"tabs are not collapsed", U"a\t\tb", U"a\t\tb"},
      {"space tab space is not one run", U"a \t b", U"a \t b"},
      {"tab at either end trimmed", U"\ta\t", U"a"},
      {"line feeds are copied", U"a\n\nb", U"a\n\nb"},
      {"trailing no-break space trimmed", U"\u0628\u00A0", U"\u0628"},
      {"inner no-break space kept", U"\u0628\u00A0\u062A", U"\u0628\u00A0\u062A"},
      {"every kind of Unicode white space trimmed",
       U"\u3000\u2028\u0085\u1680\u000B\u000C a \u200A\u202F\u205F\u2029\r", U"a"},
      {"zero-width space is not white space", U"\u200Ba\u200B", U"\u200Ba\u200B"},
      {"white space left at the end once marks are dropped", U"\u0628 \u064E", U"\u0628"},
  });
}

TEST(CollapseRepeats, SecondStageAlone) {
  const struct {
    const char* name;
    std::u32string in;
    std::u32string want;
  } cases[] = {
      {"no character mapping: hamza alef and bare alef differ", U"\u0623\u0627",
       U"\u0623\u0627"},
      {"shadda between two letters keeps them apart",
       U"\u0647\u0651\u0647\u0651\u0647", U"\u0647\u0651\u0647\u0651\u0647"},
      {"run of shadda stays", U"\u0628\u0651\u0651", U"\u0628\u0651\u0651"},
      {"run of tatweel stays", U"\u0640\u0640", U"\u0640\u0640"},
      {"run of superscript alef stays", U"\u0670\u0670", U"\u0670\u0670"},
      {"two waw collapse", U"\u0644\u0648\u0648\u0644", U"\u0644\u0648\u0644"},
      {"spaces collapse and trim", U"  \u0628   \u062A ", U"\u0628 \u062A"},
      {"Latin pp stays", U"pp", U"pp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(collapse_repeats(c.in), u8(c.want));
  }
}

TEST(IsArabicChar, BlockBounds) {
  const struct {
    char32_t cp;
    bool want;
  } cases[] = {
      {0x05FF, false}, {0x0600, true}, {0x06FF, true}, {0x0700, false},
      {0x074F, false}, {0x0750, true}, {0x077F, true}, {0x0780, false},
      {0x089F, false}, {0x08A0, true}, {0x08FF, true}, {0x0900, false},
      {0xFB4F, false}, {0xFB50, true}, {0xFDFF, true}, {0xFE00, false},
      {0xFE6F, false}, {0xFE70, true}, {0xFEFF, true}, {0xFF00, false},
      {U'a', false},   {0x0661, true}, {0x064E, true}, {0x0640, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<std::uint32_t>(c.cp));
    EXPECT_EQ(is_arabic_char(c.cp), c.want);
  }
}

// The bitmaps that answer code points below U+0800 say what the table searches say.
TEST(UnicodeProps, BitmapsAgreeWithTheTables) {
  for (char32_t cp = 0x80; cp < 0x900; ++cp) {
    SCOPED_TRACE(static_cast<std::uint32_t>(cp));
    ASSERT_EQ(is_alphabetic(cp), detail::in_alphabetic_table(cp));
    ASSERT_EQ(is_alphanumeric(cp), detail::in_alphabetic_table(cp) || detail::in_numeric_table(cp));
  }
}

// decode_one's in-line path for two-byte sequences decodes exactly what the full decoder
// does, malformed and truncated sequences included.
TEST(DecodeOne, TwoByteFastPathMatchesTheFullDecoder) {
  for (int b0 = 0x80; b0 <= 0xFF; ++b0) {
    for (int b1 = -1; b1 <= 0xFF; ++b1) {
      std::string bytes(1, static_cast<char>(b0));
      if (b1 >= 0) bytes.push_back(static_cast<char>(b1));
      std::size_t fast = 0;
      std::size_t full = 0;
      SCOPED_TRACE(b0 * 256 + b1);
      ASSERT_EQ(decode_one(bytes, fast), decode_multibyte(bytes, full));
      ASSERT_EQ(fast, full);
    }
  }
}

TEST(NormalizeArabic, MegabyteRunBecomesOneLetter) {
  std::u32string run(1 << 19, U'\u0647');
  run += U" \u0647\u0647";
  EXPECT_EQ(normalize_arabic(u8(run)), u8(U"\u0647 \u0647"));
}

// On random mixtures of the characters the rules treat specially, the result is a fixed
// point (nothing left to map, collapse or trim) and holds none of the dropped marks.
TEST(NormalizeArabic, ResultIsAFixedPoint) {
  const std::u32string alphabet =
      U"\u0627\u0623\u0622\u0625\u0647\u0644\u06CC\u064A\u064B\u064E\u0651\u065F\u0640\u0670"
      U"\u0661\u06F1\u060C ab2\t\u00A0\u3000\u200B";
  std::mt19937 rng(20240601);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> length(0, 24);
  for (int round = 0; round < 2000; ++round) {
    std::u32string in;
    for (int k = length(rng); k > 0; --k) in.push_back(alphabet[pick(rng)]);
    const std::string once = normalize_arabic(u8(in));
    SCOPED_TRACE(u8(in));
    EXPECT_EQ(normalize_arabic(once), once);
    const std::u32string out = decode_utf8(once);
    for (char32_t cp : out) {
      EXPECT_FALSE((cp >= 0x064B && cp <= 0x065F) || cp == 0x0640 || cp == 0x0670 ||
                   cp == 0x0623 || cp == 0x0622 || cp == 0x0625 || cp == 0x06CC);
    }
    if (!out.empty()) {
      EXPECT_FALSE(is_white_space(out.front()));
      EXPECT_FALSE(is_white_space(out.back()));
    }
  }
}

// The versions over code points held 1, 2 or 4 bytes wide must give the UTF-8 version's
// result, each in every width that holds its text.
TEST(NormalizeArabic, EveryUnitWidthGivesTheUtf8Result) {
  const std::u32string alphabet =
      U"\u0627\u0623\u0622\u0625\u0647\u06CC\u064B\u0651\u0640\u0670\u0661 a\t\u00A0"
      U"\u00E9\u3000\U0001F602";
  std::mt19937 rng(777);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> length(0, 20);
  for (int round = 0; round < 3000 && !HasFailure(); ++round) {
    std::u32string in;
    // Narrow texts too: one round in three draws from the Latin-1 part of the alphabet only.
    const bool narrow = round % 3 == 0;
    for (int k = length(rng); k > 0; --k) {
      char32_t cp = alphabet[pick(rng)];
      if (narrow && cp > 0xFF) cp = U'a';
      in.push_back(cp);
    }
    const std::u32string want = decode_utf8(normalize_arabic(u8(in)));
    SCOPED_TRACE(u8(in));
    char32_t widest = 0;
    for (char32_t c : in) widest = std::max(widest, c);
    std::u32string out32(in.size(), 0);
    out32.resize(normalize_arabic(std::u32string_view(in), out32.data()));
    EXPECT_EQ(out32, want);
    if (widest <= 0xFFFF) {
      const std::u16string in16(in.begin(), in.end());
      std::u16string out16(in.size(), 0);
      out16.resize(normalize_arabic(std::u16string_view(in16), out16.data()));
      EXPECT_EQ(std::u32string(out16.begin(), out16.end()), want);
    }
    if (widest <= 0xFF) {
      const std::basic_string<unsigned char> in8(in.begin(), in.end());
      std::basic_string<unsigned char> out8(in.size(), 0);
      out8.resize(normalize_arabic(std::basic_string_view<unsigned char>(in8), out8.data()));
      EXPECT_EQ(std::u32string(out8.begin(), out8.end()), want);
    }
  }
}

}  // namespace
}  // namespace kelvora
