// Spelling folds and the social-media clean-up with its map back to the original.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/utf8.hpp"
#include "pipeline/fold.hpp"
#include "pipeline/social.hpp"
#include "pipeline/vocab.hpp"

namespace kelvora::pipeline {
namespace {

struct FoldCase {
  const char* in;
  const char* want;
};

TEST(Fold, ArabicSpellingVariantsMeetInOneKey) {
  const FoldCase cases[] = {
      {"بزااااف", "بزاف"},    // stretched letter
      {"مدرسة", "مدرسه"},     // teh marbuta
      {"على", "علي"},         // alef maqsura
      {"أحمد", "احمد"},       // hamza on alef
      {"إيمان", "ايمان"},
      {"آمين", "امين"},
      {"كَتَبَ", "كتب"},       // diacritics
      {"جمـــيل", "جميل"},    // tatweel
      {"ڭاع", "كاع"},         // the letters for g
      {"گاع", "كاع"},
      {"کتاب", "كتاب"},       // keheh
      {"Casa كازا", "casa كازا"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(fold_arabic(c.in), c.want) << c.in;
}

TEST(Fold, LatinCaseAccentsAndStretching) {
  const FoldCase cases[] = {
      {"Bzaaaaf", "bzaf"},  {"bzzaf", "bzzaf"},     {"ALLAH", "allah"},   {"hhhhhh", "h"},
      {"Fès", "fes"},       {"ÉCOLE", "ecole"},     {"garçon", "garcon"}, {"Œuvre", "oeuvre"},
      {"niño", "nino"},     {"l’école", "l'ecole"}, {"3afak", "3afak"},   {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(fold_latin(c.in), c.want) << c.in;
  EXPECT_EQ(fold_word("Casa"), "casa");
  EXPECT_EQ(fold_word("مدرسة"), "مدرسه");
}

struct CleanCase {
  const char* in;
  const char* cleaned;
};

TEST(CleanSocialText, DecodesSplitsAndMapsBack) {
  const EntityTable entities{{"&amp;", "&"}, {"&quot;", "\""}, {"&hearts;", "\u2665"}};
  const CleanCase cases[] = {
      {"a &amp; b", "a & b"},
      {"&#39;ok&#39;", "'ok'"},
      {"&#x41;&#65;", "AA"},
      {"&unknown; &#xZZ; &#0; &", "&unknown; &#xZZ; &#0; &"},
      {"x<br>y<BR />z<br/>", "x y z "},
      {"<b>bold</b>", "<b>bold</b>"},
      {"zwin😍😍 !", "zwin 😍😍  !"},
      {"👍🏽ok", " 👍🏽 ok"},
      {"🇲🇦", " 🇲🇦 "},
      {"👨\u200d👩\u200d👧", " 👨\u200d👩\u200d👧 "},
      {"© 2024", "© 2024"},
      {"", ""},
      {"salam خويا 3afak", "salam خويا 3afak"},  // nothing to clean: the text itself
  };
  for (const auto& c : cases) {
    const CleanText clean = clean_social_text(c.in, entities);
    EXPECT_EQ(clean.text, c.cleaned) << c.in;
    const std::u32string original = decode_utf8(c.in);
    // Every cleaned code point maps to a stretch of the original, in order, and the stretches
    // of the original code points that survive as themselves hold those very code points.
    std::size_t last_end = 0;
    const std::u32string cleaned = decode_utf8(clean.text);
    for (std::size_t k = 0; k < cleaned.size(); ++k) {
      const std::size_t begin = clean.original_begin(k);
      const std::size_t end = clean.original_end(k + 1);
      EXPECT_LE(begin, end);
      EXPECT_LE(last_end, end);
      EXPECT_LE(end, original.size());
      last_end = end;
      if (end == begin + 1 && cleaned[k] != U' ') {
        const char32_t source = original[begin];
        if (source != U'&') EXPECT_EQ(source, cleaned[k]) << c.in << " at " << k;
      }
    }
    EXPECT_EQ(clean.original_size, original.size());
  }
}

TEST(CleanSocialText, AnEntityMapsToItsWholeReference) {
  const EntityTable entities{{"&amp;", "&"}};
  const CleanText clean = clean_social_text("R&amp;B", entities);
  ASSERT_EQ(clean.text, "R&B");
  EXPECT_EQ(clean.original_begin(1), 1u);
  EXPECT_EQ(clean.original_end(2), 6u);
  EXPECT_EQ(clean.original_end(3), 7u);
}

// The shape filter is one-sided: a word added is found as written and split into any prefix
// and rest, whatever its length (the filter reads short and long words differently).
TEST(ShapeFilter, FindsEveryAddedWordUnderEverySplit) {
  const std::string words[] = {"", "a", "ab", "casa", "agadir", "el jadida", "بن", "المغرب", "الدار البيضاء"};
  ShapeFilter filter;
  for (const std::string& w : words) filter.add(w);
  for (const std::string& w : words) {
    SCOPED_TRACE(w);
    EXPECT_TRUE(filter.may_hold(w));
    for (std::size_t cut = 0; cut <= w.size(); ++cut) {
      EXPECT_TRUE(filter.may_hold(std::string_view(w).substr(0, cut), std::string_view(w).substr(cut)));
    }
  }
  // Far fewer than all shapes are set: an unrelated word is rejected.
  EXPECT_FALSE(filter.may_hold("tetouan-xyz"));
}

// The word tables: every key is found whole and split into any prefix and rest, also after
// the index has grown many times over, and the keys come back in the order they were added.
TEST(FlatWordMap, FindsEveryKeyWholeAndSplitAfterGrowing) {
  FlatWordMap<int> map;
  std::vector<std::string> keys = {"", "casa", "المغرب", "الدار البيضاء"};
  for (int i = 0; i < 500; ++i) keys.push_back("w" + std::to_string(i) + (i % 2 ? "ة" : ""));
  for (std::size_t i = 0; i < keys.size(); ++i) map[keys[i]] = static_cast<int>(i) + 1;
  map["casa"] += 100;  // an existing key: the same value, no new key
  ASSERT_EQ(map.size(), keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    SCOPED_TRACE(keys[i]);
    const int want = static_cast<int>(i) + 1 + (keys[i] == "casa" ? 100 : 0);
    const std::string_view key = keys[i];
    for (std::size_t cut = 0; cut <= key.size(); ++cut) {
      const int* got = map.get(key.substr(0, cut), key.substr(cut));
      ASSERT_NE(got, nullptr);
      EXPECT_EQ(*got, want);
    }
  }
  EXPECT_EQ(map.get("w1"), nullptr);   // a key is w1ة
  EXPECT_EQ(map.get("w", "1"), nullptr);
  EXPECT_EQ(map.get("المغر"), nullptr);
  std::size_t k = 0;
  for (const auto& [key, value] : map) EXPECT_EQ(key, keys[k++]);
  FlatWordSet set{"و", "ف", "و"};
  EXPECT_EQ(set.size(), 2u);
  EXPECT_FALSE(set.insert("ف"));
  EXPECT_TRUE(set.contains("", "و"));
  EXPECT_FALSE(set.contains("ب"));
}

}  // namespace
}  // namespace kelvora::pipeline
