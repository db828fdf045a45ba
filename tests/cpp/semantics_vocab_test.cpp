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
  WordList list;
  std::size_t expected;
};

const SetList kSetLists[] = {
    {"MONEY_WORDS", L::kMoneyWords, WordList::Money, 9},
    {"UNIT_WORDS", L::kUnitWords, WordList::Unit, 56},
    {"TIME_UNIT_WORDS", L::kTimeUnitWords, WordList::TimeUnit, 13},
    {"DAY_PART_WORDS", L::kDayPartWords, WordList::DayPart, 15},
    {"D_DAY_PART_WORDS", L::kDDayPartWords, WordList::DDayPart, 8},
    {"HOUR_WORDS", L::kHourWords, WordList::Hour, 21},
    {"DATE_WORDS", L::kDateWords, WordList::Date, 59},
    {"DURATION_WORDS", L::kDurationWords, WordList::Duration, 20},
    {"NUMBER_WORDS", L::kNumberWords, WordList::Number, 25},
    {"ORDINAL_WORDS", L::kOrdinalWords, WordList::Ordinal, 62},
    {"FRACTION_WORDS", L::kFractionWords, WordList::Fraction, 10},
    {"ADDRESS_WORDS", L::kAddressWords, WordList::Address, 7},
};

// A short list means a lost entry; a table count below the list's, a repeat or an entry that
// failed to go in.
TEST(SemanticVocab, EverySetListHasItsEntryCountAndTheTableHoldsExactlyThoseEntries) {
  const SemanticWordSets& s = semantic_word_sets();
  for (const SetList& list : kSetLists) {
    SCOPED_TRACE(list.name);
    EXPECT_EQ(list.entries.size(), list.expected);
    EXPECT_EQ(s.size(list.list), list.expected);
    for (std::string_view w : list.entries) {
      EXPECT_FALSE(w.empty());
      EXPECT_TRUE(s.contains(list.list, w)) << w;
    }
  }
}

// Each entry is in its own lists and no other: the one-table layout must not leak a word's
// membership into a list it is not in.
TEST(SemanticVocab, MembershipMasksMatchTheLists) {
  const SemanticWordSets& s = semantic_word_sets();
  for (const SetList& list : kSetLists) {
    for (std::string_view w : list.entries) {
      WordListMask expected = 0;
      for (const SetList& other : kSetLists) {
        for (std::string_view x : other.entries) {
          if (x == w) expected |= bit(other.list);
        }
      }
      EXPECT_EQ(s.lists_of(w), expected) << w;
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
  EXPECT_TRUE(s.contains(WordList::DayPart, "\u0645\u0633\u0627\u0621\u064B"));
  EXPECT_TRUE(s.contains(WordList::DayPart, "\u0645\u0633\u0627\u0621"));
  EXPECT_EQ(s.lists_of("\u0645\u0633\u0627\u0621\u0627"), 0);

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
    WordList list;
    std::string_view spaced, joined, nbsp;
  };
  const Case cases[] = {
      {WordList::Unit, "ميلي أمبير", "ميليأمبير", "ميلي\u00A0أمبير"},
      {WordList::Unit, "كيلومتر مربع", "كيلومترمربع", "كيلومتر\u00A0مربع"},
      {WordList::Date, "ذو الحجة", "ذوالحجة", "ذو\u00A0الحجة"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(s.contains(c.list, c.spaced)) << c.spaced;
    EXPECT_EQ(s.lists_of(c.joined), 0) << c.joined;
    EXPECT_EQ(s.lists_of(c.nbsp), 0) << c.spaced << " with a no-break space";
  }
}

// Membership is byte-exact: no article stripping, no hamza folding, no case folding, no trim.
TEST(SemanticVocab, LookupIsByteExact) {
  const SemanticWordSets& s = semantic_word_sets();
  EXPECT_EQ(s.lists_of("درهم"), bit(WordList::Money));
  EXPECT_EQ(s.lists_of("ألف"), bit(WordList::Number));
  EXPECT_EQ(s.lists_of("الف"), bit(WordList::Number));
  for (std::string_view w : {"الدرهم", "درهم ", "درهمم", "دره", "إلف", "", "mars", "5", "\xff"}) {
    EXPECT_EQ(s.lists_of(w), 0) << w;
  }
}

TEST(SemanticVocab, WordsInTwoListsAreInBoth) {
  const SemanticWordSets& s = semantic_word_sets();
  EXPECT_EQ(s.lists_of("سنتيم"), bit(WordList::Money) | bit(WordList::Unit));
  for (std::string_view w : {"الرابعة", "الخامسة", "السادسة", "السابعة"}) {
    EXPECT_EQ(s.lists_of(w), bit(WordList::Hour) | bit(WordList::Ordinal)) << w;
  }
  for (std::string_view w : {"الليل", "النهار"}) {
    EXPECT_EQ(s.lists_of(w), bit(WordList::DayPart)) << w;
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
      found[t] = s.size(WordList::Ordinal) == 62 && s.contains(WordList::Date, "تموز");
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
