// Script detection and the combined normalize record.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "common/utf8.hpp"
#include "textprep/script.hpp"

namespace kelvora {
namespace {

// Checks how a text is classed by script and how normalize uses that class to choose its
// conversion. detect_script weighs Latin letters against Arabic characters and ignores everything
// else. normalize then leaves the text alone, applies one of the two converters or chains both,
// and returns the text together with the script and the name of the method used.
std::string u8(std::u32string_view cps) { return encode_utf8(cps); }

// Builds an exact number of counted characters for the threshold cases; zero or fewer times gives
// an empty string.
std::string repeat(std::u32string_view cps, int times) {
  std::string out;
  for (int k = 0; k < times; ++k) out += u8(cps);
  return out;
}

TEST(ScriptName, AllLabels) {
  EXPECT_EQ(script_name(Script::Arabic), "arabic");
  EXPECT_EQ(script_name(Script::Latin), "latin");
  EXPECT_EQ(script_name(Script::Mixed), "mixed");
  EXPECT_EQ(script_name(Script::Unknown), "unknown");
}

// Latin means ASCII letters only, while Arabic covers digits, marks and punctuation of the Arabic
// blocks as well. The word with U+00E9 therefore counts three Latin letters and nothing else, and
// a text in which nothing counts is Unknown. Cyrillic letters do not enter the total either, so
// they cannot lower the Latin share.
TEST(DetectScript, WhatCounts) {
  const struct {
    const char* name;
    std::string text;
    Script want;
  } cases[] = {
      {"empty", "", Script::Unknown},
      {"digits, spaces and punctuation", " 12, 3.5! (0612345678) ", Script::Unknown},
      {"Arabic-Indic digits", u8(U"\u0661\u0662\u0663"), Script::Arabic},
      {"diacritics only", u8(U"\u064E\u0651"), Script::Arabic},
      {"Arabic question mark only", u8(U"\u061F"), Script::Arabic},
      {"presentation form only", u8(U"\uFEFB"), Script::Arabic},
      {"extended Arabic-Indic digits are Arabic characters", u8(U"\u06F1"), Script::Arabic},
      {"French word judged by its ASCII letters", u8(U"caf\u00E9"), Script::Latin},
      {"accented letters only", u8(U"\u00E9\u00E8\u00E0"), Script::Unknown},
      {"other scripts count for neither", u8(U"\u043F\u0440\u0438"), Script::Unknown},
      {"Cyrillic does not dilute Latin", u8(U"salam \u043F\u0440\u0438\u0432\u0435\u0442"),
       Script::Latin},
      {"one Latin and one Arabic word", u8(U"salam \u0633\u0644\u0627\u0645"), Script::Mixed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(detect_script(c.text), c.want);
  }
}

// The measure is Latin / (Arabic + Latin): below 0.15 is Arabic, above 0.85 is Latin, and both
// limits themselves are Mixed. The rows sit on each limit and one character beyond it: 3/20
// against 3/21, and 17/20 against 17/19.
TEST(DetectScript, ThresholdsAreStrict) {
  const struct {
    int arabic;
    int latin;
    Script want;
  } cases[] = {
      {17, 3, Script::Mixed},   // 3/20 = 0.15 exactly
      {18, 3, Script::Arabic},  // about 0.143
      {3, 17, Script::Mixed},   // 17/20 = 0.85 exactly
      {2, 17, Script::Latin},   // about 0.895
      {1, 1, Script::Mixed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.arabic << " Arabic, " << c.latin << " Latin");
    // The spaces and the ASCII number in the middle count for neither script, so the shares stay
    // exactly as the row gives them.
    const std::string text = repeat(U"\u0628", c.arabic) + " 10 " + std::string(c.latin, 'k');
    EXPECT_EQ(detect_script(text), c.want);
  }
}

// A mixed text is transliterated first and normalized second, so the Arabic rules also apply to
// what the table produced. The word ana alone keeps the hamza of its table value, but beside an
// Arabic word it ends with a bare alef, and allah loses one lam in the same way. For Unknown the
// input comes back unchanged, outer spaces included.
TEST(Normalize, MethodFollowsTheScript) {
  const struct {
    const char* name;
    std::string text;
    std::string want;
    Script script;
    std::string_view method;
  } cases[] = {
      {"empty", "", "", Script::Unknown, "none"},
      {"no letters: returned untrimmed", "  12, 3!  ", "  12, 3!  ", Script::Unknown, "none"},
      {"Latin: transliterated, hamza of the table value kept", "ana",
       u8(U"\u0623\u0646\u0627"), Script::Latin, "arabizi_to_arabic"},
      {"Latin: table double letter kept", "allah", u8(U"\u0627\u0644\u0644\u0647"),
       Script::Latin, "arabizi_to_arabic"},
      {"Arabic: normalized", u8(U" \u0623\u0647\u0644\u0627\u064B  \u0628\u064A\u0643 "),
       u8(U"\u0627\u0647\u0644\u0627 \u0628\u064A\u0643"), Script::Arabic, "normalize_arabic"},
      {"mixed: the Arabic word's hamza alef becomes bare",
       u8(U"salam \u0623\u0647\u0644\u0627\u064B"),
       u8(U"\u0633\u0627\u0644\u0627\u0645 \u0627\u0647\u0644\u0627"), Script::Mixed, "mixed"},
      {"mixed: normalized after transliteration", u8(U"ana \u0645\u0632\u064A\u0627\u0646"),
       u8(U"\u0627\u0646\u0627 \u0645\u0632\u064A\u0627\u0646"), Script::Mixed, "mixed"},
      {"mixed: table double letter collapsed afterwards",
       u8(U"allah \u0643\u0631\u064A\u0645"), u8(U"\u0627\u0644\u0647 \u0643\u0631\u064A\u0645"),
       Script::Mixed, "mixed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const NormalizeResult r = normalize(c.text);
    EXPECT_EQ(r.normalized, c.want);
    EXPECT_EQ(r.script, c.script);
    EXPECT_EQ(r.method, c.method);
  }
}

}  // namespace
}  // namespace kelvora
