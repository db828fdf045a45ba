// Word analysis: which candidate wins, and with what record and confidence. Each case builds
// its own small lexicon so that the result shows the candidate order rather than the
// content of the built-in document.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "lexicon/lexicon.hpp"
#include "router/word_analysis.hpp"
#include "router/taa_marbuta.hpp"

namespace kelvora {
namespace {

Lexicon lexicon_of(std::initializer_list<std::string_view> keys) {
  std::string json = "{";
  for (const auto key : keys) {
    if (json.size() > 1) json += ",";
    json += "\"" + std::string(key) + "\": [{\"lang\": \"d\", \"prob\": 1, \"category\": \"c\"}]";
  }
  json += "}";
  return parse_lexicon(json);
}

struct Case {
  const char* what;
  std::initializer_list<std::string_view> keys;
  std::string_view word;
  double confidence;
  const char* stem = nullptr;  // nullptr: no StemMatch
  const char* prefix = nullptr;
  const char* suffix = nullptr;
  bool normalized = false;
};

const Case kCases[] = {
    // Exact keys win over everything.
    {"a key is exact even when affixes could be stripped", {"الدار", "دار"}, "الدار", 1.0},
    {"a Latin-script key", {"hello"}, "hello", 1.0},
    {"nothing matches", {"دار"}, "كتاب", 0.0},

    // First pass: fold, then prefixes, then suffixes.
    {"fold alone", {"مدرسه"}, "مدرسة", 0.95, "مدرسه", nullptr, nullptr, true},
    {"fold before a prefix", {"مدرسه", "درسة"}, "مدرسة", 0.95, "مدرسه", nullptr, nullptr, true},
    {"prefix alone", {"حانوت"}, "الحانوت", 0.85, "حانوت", "ال"},
    {"prefix before suffix", {"كتابي", "وكتاب"}, "وكتابي", 0.85, "كتابي", "و"},
    {"suffix alone", {"وكتاب"}, "وكتابي", 0.85, "وكتاب", nullptr, "ي"},
    {"a first-pass stem is not folded", {"خدمة", "خدمه"}, "الخدمة", 0.85, "خدمة", "ال"},
    {"no fold without a final taa marbuta", {"مدرسة"}, "مدرسه", 0.0},

    // Every matching prefix is a candidate, in table order.
    {"فال before ف", {"سوق", "السوق"}, "فالسوق", 0.85, "سوق", "فال"},
    {"ف when only its rest is a key", {"السوق"}, "فالسوق", 0.85, "السوق", "ف"},
    {"لل before ل", {"بيت", "لبيت"}, "للبيت", 0.85, "بيت", "لل"},

    // Length limits count code points: 2 in the first pass, 3 in the second.
    {"prefix leaving 1 code point", {"ب"}, "الب", 0.0},
    {"prefix leaving 2 code points", {"يد"}, "اليد", 0.85, "يد", "ال"},
    {"suffix leaving 1 code point", {"ب"}, "بي", 0.0},
    {"suffix leaving 2 code points", {"يد"}, "يدي", 0.85, "يد", nullptr, "ي"},
    {"prefix and a 2-code-point rest: no second-pass fold", {"ره"}, "الرة", 0.0},
    {"prefix and a 3-code-point rest: second-pass fold", {"بنه"}, "البنة", 0.7, "بنه", "ال"},
    {"suffix and a 2-code-point rest: no second-pass fold", {"نه"}, "نةها", 0.0},
    {"suffix and a 3-code-point rest: second-pass fold", {"بنه"}, "بنةها", 0.7, "بنه", nullptr,
     "ها"},
    {"prefix and suffix leaving 1 code point", {"د"}, "كدها", 0.0},
    {"prefix and suffix leaving 2 code points", {"در"}, "كدرها", 0.7, "در", "ك", "ها"},

    // "ك" is the last prefix and the fourth suffix.
    {"ك as a prefix", {"دار"}, "كدار", 0.85, "دار", "ك"},
    {"ك as a suffix", {"دار"}, "دارك", 0.85, "دار", nullptr, "ك"},
    {"ك as a prefix before ك as a suffix", {"دارك", "كدار"}, "كدارك", 0.85, "دارك", "ك"},
    {"ك as prefix and suffix together", {"دار"}, "كدارك", 0.7, "دار", "ك", "ك"},

    // Second pass.
    {"prefix then fold", {"خدمه"}, "الخدمة", 0.7, "خدمه", "ال"},
    {"prefix-then-fold follows the prefix table", {"كره", "الكره"}, "فالكرة", 0.7, "كره", "فال"},
    {"prefix and suffix before suffix then fold", {"كرة", "بكره"}, "بكرةي", 0.7, "كرة", "ب", "ي"},
    {"suffix then fold", {"بكره"}, "بكرةي", 0.7, "بكره", nullptr, "ي"},
    {"a prefix-and-suffix stem is not folded", {"خدمه"}, "بخدمةي", 0.0},

    // Inputs without rules that apply.
    {"empty word", {"ف"}, "", 0.0},
    {"empty key", {""}, "", 1.0},
    {"malformed UTF-8", {"ب"}, "\xff\xd8", 0.0},
};

TEST(AnalyzeWord, CandidateOrder) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const Lexicon lex = lexicon_of(c.keys);
    const TokenAnalysis a = analyze_word(lex, c.word, false, false);
    EXPECT_EQ(a.token, c.word);
    EXPECT_EQ(a.index, 0u);
    EXPECT_EQ(a.char_offset, 0u);
    EXPECT_FALSE(a.semantic.has_value());
    EXPECT_EQ(a.confidence, c.confidence);
    if (c.confidence == 0.0) {
      EXPECT_TRUE(a.entries.empty());
    } else {
      // The entries are the lexicon's own list for the matched key, not a copy.
      const std::string_view key = c.stem ? std::string_view(c.stem) : c.word;
      EXPECT_EQ(a.entries.data(), lex.find(key).data());
      EXPECT_EQ(a.entries.size(), 1u);
    }
    if (!c.stem) {
      EXPECT_FALSE(a.stem.has_value());
      continue;
    }
    ASSERT_TRUE(a.stem.has_value());
    EXPECT_EQ(a.stem->matched_stem, c.stem);
    EXPECT_EQ(a.stem->stripped_prefix,
              c.prefix ? std::optional<std::string_view>(c.prefix) : std::nullopt);
    EXPECT_EQ(a.stem->stripped_suffix,
              c.suffix ? std::optional<std::string_view>(c.suffix) : std::nullopt);
    EXPECT_EQ(a.stem->normalized, c.normalized);
  }
}

TEST(AnalyzeWord, Switches) {
  const Lexicon lex = lexicon_of({"دار", "مدرسه"});
  struct SwitchCase {
    std::string_view word;
    bool disable_lexicon;
    bool disable_morphology;
    double confidence;
  };
  const SwitchCase cases[] = {
      {"دار", true, false, 0.0},      // no lookup at all, not even the exact one
      {"دار", true, true, 0.0},
      {"دار", false, true, 1.0},      // exact keys still match without morphology
      {"الدار", false, true, 0.0},    // but nothing is stripped
      {"مدرسة", false, true, 0.0},    // nor folded
      {"الدار", false, false, 0.85},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.word) + " lexicon off: " + std::to_string(c.disable_lexicon) +
                 " morphology off: " + std::to_string(c.disable_morphology));
    const TokenAnalysis a = analyze_word(lex, c.word, c.disable_lexicon, c.disable_morphology);
    EXPECT_EQ(a.token, c.word);
    EXPECT_EQ(a.confidence, c.confidence);
    EXPECT_EQ(a.entries.empty(), c.confidence == 0.0);
    EXPECT_EQ(a.stem.has_value(), c.confidence == 0.85);
  }
}

TEST(AnalyzeWord, AffixesAreViewsOfTheStaticTables) {
  const Lexicon lex = lexicon_of({"دار"});
  std::string word = "كدارك";
  const TokenAnalysis a = analyze_word(lex, word, false, false);
  ASSERT_TRUE(a.stem && a.stem->stripped_prefix && a.stem->stripped_suffix);
  // Overwriting the caller's buffer must not change what was recorded.
  word.assign(word.size(), 'x');
  EXPECT_EQ(*a.stem->stripped_prefix, "ك");
  EXPECT_EQ(*a.stem->stripped_suffix, "ك");
  EXPECT_EQ(a.stem->matched_stem, "دار");
}

TEST(AnalyzeWord, LongWordFoldsBeyondTheSmallBuffer) {
  std::string stem;
  for (int i = 0; i < 80; ++i) stem += "ب";  // 160 bytes
  const std::string key = stem + "ه";
  const Lexicon lex = lexicon_of({key});
  const TokenAnalysis folded = analyze_word(lex, "ال" + stem + "ة", false, false);
  ASSERT_TRUE(folded.stem.has_value());
  EXPECT_EQ(folded.stem->matched_stem, key);
  EXPECT_EQ(folded.confidence, 0.7);
}

TEST(FoldFinalTaaMarbuta, OnlyTheLastCodePoint) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"مدرسة", "مدرسه"}, {"ة", "ه"},     {"ةة", "ةه"}, {"ةب", "ةب"},
      {"مدرسه", "مدرسه"}, {"", ""},       {"abc", "abc"},
  };
  for (const auto& [word, expected] : cases) {
    EXPECT_EQ(fold_final_taa_marbuta(word), expected) << word;
  }
}

}  // namespace
}  // namespace kelvora
