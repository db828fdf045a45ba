// The compiled-in word lists and the shared hash sets built from them.

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "semantics/semantic_vocab.hpp"

namespace kelvora {
namespace {

namespace L = semantic_lists;

struct SetList {
  const char* name;
  std::span<const std::string_view> entries;
  const WordSet* set;
  std::size_t expected;
};

std::vector<SetList> set_lists() {
  const SemanticWordSets& s = semantic_word_sets();
  return {
      {"MONEY_WORDS", L::kMoneyWords, &s.money_words, 9},
      {"UNIT_WORDS", L::kUnitWords, &s.unit_words, 56},
      {"TIME_UNIT_WORDS", L::kTimeUnitWords, &s.time_unit_words, 13},
      {"DAY_PART_WORDS", L::kDayPartWords, &s.day_part_words, 15},
      {"D_DAY_PART_WORDS", L::kDDayPartWords, &s.d_day_part_words, 8},
      {"HOUR_WORDS", L::kHourWords, &s.hour_words, 21},
      {"DATE_WORDS", L::kDateWords, &s.date_words, 59},
      {"DURATION_WORDS", L::kDurationWords, &s.duration_words, 20},
      {"NUMBER_WORDS", L::kNumberWords, &s.number_words, 25},
      {"ORDINAL_WORDS", L::kOrdinalWords, &s.ordinal_words, 62},
      {"FRACTION_WORDS", L::kFractionWords, &s.fraction_words, 10},
      {"ADDRESS_WORDS", L::kAddressWords, &s.address_words, 7},
  };
}

// A short count would mean a lost entry; a set smaller than its list, a repeat or an entry
// that failed to go in.
TEST(SemanticVocab, EverySetListHasItsEntryCountAndItsSetHoldsExactlyThoseEntries) {
  for (const SetList& list : set_lists()) {
    SCOPED_TRACE(list.name);
    EXPECT_EQ(list.entries.size(), list.expected);
    EXPECT_EQ(list.set->size(), list.expected);
    for (std::string_view w : list.entries) {
      EXPECT_FALSE(w.empty());
      EXPECT_TRUE(list.set->contains(w)) << w;
    }
  }
}

TEST(SemanticVocab, InlineListsHaveTheirEntryCounts) {
  EXPECT_EQ(L::kLinkWords.size(), 2u);
  EXPECT_EQ(L::kHourHeadWords.size(), 2u);
  EXPECT_EQ(L::kMidpointComplements.size(), 3u);
  EXPECT_EQ(L::kHourPrepositions.size(), 8u);
  EXPECT_EQ(L::kHourFractionWords.size(), 6u);
  EXPECT_EQ(L::kPercentWords.size(), 2u);
}

// The date list is stored in four groups (relative days 6, months 32, weekdays 13, Hijri 8);
// the entries at the group edges pin both the order and the group sizes.
TEST(SemanticVocab, DateWordsKeepTheirStoredGroups) {
  ASSERT_EQ(L::kDateWords.size(), 59u);
  EXPECT_EQ(L::kDateWords[0], "اليوم");
  EXPECT_EQ(L::kDateWords[5], "بكرا");
  EXPECT_EQ(L::kDateWords[6], "يناير");
  EXPECT_EQ(L::kDateWords[37], "ابريل");
  EXPECT_EQ(L::kDateWords[38], "الجمعة");
  EXPECT_EQ(L::kDateWords[50], "الاربعاء");
  EXPECT_EQ(L::kDateWords[51], "رمضان");
  EXPECT_EQ(L::kDateWords[58], "تموز");
}

// Entries whose exact code points are easy to lose in transcription. Written with escapes so
// that the expected bytes do not depend on how an editor shapes Arabic.
TEST(SemanticVocab, EntriesWithEasilyLostCodePoints) {
  const SemanticWordSets& s = semantic_word_sets();
  // "مساءً" with the tanwin U+064B, next to plain "مساء"; a plain alef instead matches nothing.
  EXPECT_TRUE(s.day_part_words.contains("\u0645\u0633\u0627\u0621\u064B"));
  EXPECT_TRUE(s.day_part_words.contains("\u0645\u0633\u0627\u0621"));
  EXPECT_FALSE(s.day_part_words.contains("\u0645\u0633\u0627\u0621\u0627"));

  // "فـ" and "لـ" end with the tatweel U+0640; "إلى" and "حتى" with alef maksura U+0649.
  for (std::string_view w : {"\u0641\u0640", "\u0644\u0640", "\u0625\u0644\u0649",
                             "\u062D\u062A\u0649"}) {
    EXPECT_TRUE(L::is_one_of(L::kHourPrepositions, w)) << w;
  }
  for (std::string_view w : {"\u0644", "\u0625\u0644\u064A", "\u062D\u062A\u064A",
                             "\u0627\u0644\u0649"}) {
    EXPECT_FALSE(L::is_one_of(L::kHourPrepositions, w)) << w;
  }

  // "وونص" with two waw is its own entry beside "ونص".
  EXPECT_TRUE(L::is_one_of(L::kHourFractionWords, "\u0648\u0648\u0646\u0635"));
  EXPECT_TRUE(L::is_one_of(L::kHourFractionWords, "\u0648\u0646\u0635"));
}

TEST(SemanticVocab, EntriesWithAnInnerSpaceMatchOnlyWithThatSpace) {
  const SemanticWordSets& s = semantic_word_sets();
  struct Case {
    const WordSet* set;
    std::string_view spaced, joined, nbsp;
  };
  const Case cases[] = {
      {&s.unit_words, "ميلي أمبير", "ميليأمبير", "ميلي\u00A0أمبير"},
      {&s.unit_words, "كيلومتر مربع", "كيلومترمربع", "كيلومتر\u00A0مربع"},
      {&s.date_words, "ذو الحجة", "ذوالحجة", "ذو\u00A0الحجة"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(c.set->contains(c.spaced)) << c.spaced;
    EXPECT_FALSE(c.set->contains(c.joined)) << c.joined;
    EXPECT_FALSE(c.set->contains(c.nbsp)) << c.spaced << " with a no-break space";
  }
}

// Membership is byte-exact: no article stripping, no hamza folding, no case folding, no trim.
TEST(SemanticVocab, LookupIsByteExact) {
  const SemanticWordSets& s = semantic_word_sets();
  EXPECT_TRUE(s.money_words.contains("درهم"));
  EXPECT_FALSE(s.money_words.contains("الدرهم"));
  EXPECT_FALSE(s.money_words.contains("درهم "));
  EXPECT_TRUE(s.number_words.contains("ألف"));
  EXPECT_TRUE(s.number_words.contains("الف"));
  EXPECT_FALSE(s.number_words.contains("إلف"));
  EXPECT_FALSE(s.number_words.contains(""));
  EXPECT_FALSE(s.date_words.contains("mars"));
  EXPECT_FALSE(s.number_words.contains("5"));
}

TEST(SemanticVocab, WordsInTwoListsAreInBoth) {
  const SemanticWordSets& s = semantic_word_sets();
  EXPECT_TRUE(s.money_words.contains("سنتيم"));
  EXPECT_TRUE(s.unit_words.contains("سنتيم"));
  for (std::string_view w : {"الرابعة", "الخامسة", "السادسة", "السابعة"}) {
    EXPECT_TRUE(s.hour_words.contains(w)) << w;
    EXPECT_TRUE(s.ordinal_words.contains(w)) << w;
  }
  for (std::string_view w : {"الليل", "النهار"}) {
    EXPECT_TRUE(s.day_part_words.contains(w)) << w;
    EXPECT_TRUE(L::is_one_of(L::kMidpointComplements, w)) << w;
  }
}

// Under ctest every test runs in a fresh process, so these threads race on the first build.
TEST(SemanticVocab, ConcurrentFirstUseSeesOneFullyBuiltTable) {
  constexpr int kThreads = 8;
  std::array<const SemanticWordSets*, kThreads> seen{};
  std::array<bool, kThreads> found{};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const SemanticWordSets& s = semantic_word_sets();
      seen[t] = &s;
      found[t] = s.ordinal_words.size() == 62 && s.date_words.contains("تموز");
    });
  }
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(seen[t], seen[0]);
    EXPECT_TRUE(found[t]);
  }
}

}  // namespace
}  // namespace kelvora
