// The word lists of the semantic tagger, compiled in.
//
// Tokens are compared with these byte for byte: no diacritic or tatweel removal, no hamza or
// alef folding, no article stripping. That is why near-spellings ("مساء" and "مساءً", "الف" and
// "ألف") are separate entries. Each list keeps its stored order with repeats removed; the order
// matters to no rule, only membership does.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/string_hash.hpp"

namespace kelvora {

namespace semantic_lists {

// Set lists. The tagger looks these up through SemanticWordSets, which is built from these
// arrays.

// Currencies: MONEY, and so is a number just before.
inline constexpr auto kMoneyWords = std::to_array<std::string_view>({
    "درهم", "دراهم", "ديرهم", "أورو", "يورو", "دولار", "فرنك", "سنتيم", "دورو",
});
// Units of measure: MEASURE, and so is a number just before. "سنتيم" is also a currency, and
// the money rule sees it first.
inline constexpr auto kUnitWords = std::to_array<std::string_view>({
    "كيلو", "غيكتو", "غرام", "ليطر", "ليتر", "ميطرو", "متر", "سونتيميطرو",
    "سنتيمتر", "كيلوميطرو", "كيلومتر", "كانطار", "كنتار", "درجة", "درجات",
    "جيغا", "جيجا", "كلم", "فولت", "فولط", "لتر", "واط", "ملم", "ميترو", "سم",
    "كيلوغرام", "هكتار", "طن", "طنان", "قدم", "هرتز", "مل", "ميليلتر", "ميغا",
    "ميغابيكسل", "أمتار", "مليمتر", "سنتيميطرو", "أمبير", "ميلي أمبير",
    "كيلووات", "مليم", "سنتيم", "أونصة", "أونس", "مربع", "كيلومتر مربع", "ميل",
    "كيلوهرتز", "ميغاهرتز", "غيغاهرتز", "بايت", "كيلوبايت", "ميغابايت",
    "غيغابايت", "تيرابايت",
});
// Hours, minutes, seconds: always TIME; a number or fraction just before becomes TIME too.
inline constexpr auto kTimeUnitWords = std::to_array<std::string_view>({
    "ساعة", "ساعات", "ساعه", "سوايع", "ساعتين", "ساعدين", "دقيقة", "دقائق",
    "دقايق", "مينيت", "دايقي", "ثانية", "ثواني",
});
// Parts of the day: TIME only after a number (directly or through a genitive particle).
inline constexpr auto kDayPartWords = std::to_array<std::string_view>({
    "الصباح", "الليل", "العشية", "النهار", "العصر", "مساء", "مساءً", "صباحا",
    "صباحاً", "ليلا", "ليلاً", "ظهرا", "ظهراً", "عصرا", "عصراً",
});
// "د" glued to a part of the day: always TIME. Also the suffixes of tokens such as "10دالليل".
inline constexpr auto kDDayPartWords = std::to_array<std::string_view>({
    "دالليل", "دلليل", "دالصباح", "دصباح", "دالعشية", "دلعشية", "دالنهار",
    "دنهار",
});
// Clock hours one to eleven as definite number words: TIME only in a clock context. Four of
// them are also ordinals; the hour rule comes first, so they are never ORDINAL.
inline constexpr auto kHourWords = std::to_array<std::string_view>({
    "الوحدة", "الواحدة", "الجوج", "الثنين", "التلاتة", "الثلاثة", "الربعة",
    "الرابعة", "الخمسة", "الخامسة", "الستة", "السادسة", "السبعة", "السابعة",
    "الثمنية", "الثمانية", "التمنية", "التسعة", "التسعود", "العشرة", "الحداش",
});
// Always DATE. Relative days, Gregorian months (several spellings), weekdays, Hijri months.
inline constexpr auto kDateWords = std::to_array<std::string_view>({
    "اليوم", "غدوة", "البارح", "أمس", "غدا", "بكرا", "يناير", "فيفري",
    "فبراير", "مارس", "أبريل", "ماي", "مايو", "يونيو", "يوليو", "يوليوز",
    "غشت", "أغشت", "شتنبر", "سبتمبر", "أكتوبر", "نونبر", "نوفمبر", "دجنبر",
    "ديسمبر", "شتنبير", "شتمبر", "جانفي", "جونفيي", "جوان", "جويلية",
    "ديسامبر", "ديسومبر", "دوجنبير", "دوجمبر", "دجمبر", "نوبمبر", "ابريل",
    "الجمعة", "السبت", "الأحد", "الاثنين", "الخميس", "الثلاثاء", "الأربعاء",
    "الحد", "التنين", "لثنين", "اللثنين", "الاربعا", "الاربعاء", "رمضان",
    "شوال", "شعبان", "محرم", "ربيع", "جمادى", "ذو الحجة", "تموز",
});
// Years, months, days, weeks: DATE only after a number.
inline constexpr auto kDurationWords = std::to_array<std::string_view>({
    "سنين", "سنوات", "سنة", "سنه", "عام", "عاما", "عامين", "شهر", "شهور",
    "أشهر", "شهرين", "شهري", "يوم", "أيام", "يوما", "يومين", "أسبوع", "أسابيع",
    "سيمانة", "سيمانات",
});
// Number words: CARDINAL.
inline constexpr auto kNumberWords = std::to_array<std::string_view>({
    "واحد", "واحدة", "جوج", "إثنين", "تلاتة", "ربعة", "خمسة", "ستة", "سبعة",
    "تمنية", "تسعة", "عشرة", "عشرين", "تلاتين", "ربعين", "خمسين", "ستين",
    "سبعين", "تمانين", "تسعين", "مية", "ألف", "الف", "مليون", "صفر",
});
// Ordinals: ORDINAL.
inline constexpr auto kOrdinalWords = std::to_array<std::string_view>({
    "أول", "أولا", "أولاً", "أولى", "لول", "لولة", "تاني", "تانية", "تانيا",
    "تالت", "تالتة", "رابع", "رابعا", "خامس", "سادس", "سابع", "تامن", "تاسع",
    "عاشر", "ثاني", "ثانيا", "ثالث", "ثالثا", "الأخيرة", "اللول", "اللولة",
    "اللولى", "اللولين", "اللولاني", "اللولانية", "الأول", "الأولى", "الثاني",
    "الثانية", "التاني", "التانية", "الثالث", "الثالثة", "التالت", "التالتة",
    "الرابع", "الرابعة", "الخامس", "الخامسة", "السادس", "السادسة", "السابع",
    "السابعة", "الثامن", "الثامنة", "التاسع", "التاسعة", "العاشر", "العاشرة",
    "الاول", "الاولى", "السانكيام", "سانكيام", "الدوزيام", "دوزيام",
    "السيزيام", "سيزيام",
});
// Fractions: FRACTION.
inline constexpr auto kFractionWords = std::to_array<std::string_view>({
    "نص", "تلت", "ثلث", "ربع", "خمس", "سدس", "سبع", "تمن", "تسع", "عشر",
});
// Address words: ADDRESS.
inline constexpr auto kAddressWords = std::to_array<std::string_view>({
    "زنقة", "شارع", "حي", "عمارة", "باب", "رقم", "دوار",
});

// Short lists the rules compare with directly.

// Genitive particles between a number and a part of the day ("3 د الليل").
inline constexpr auto kLinkWords = std::to_array<std::string_view>({"د", "ديال"});
// "The hour", before a number written in digits.
inline constexpr auto kHourHeadWords = std::to_array<std::string_view>({"الساعة", "الساعه"});
// "Middle"; with one of the complements after it, midnight or midday.
inline constexpr std::string_view kMidpointWord = "منتصف";
inline constexpr auto kMidpointComplements = std::to_array<std::string_view>({
    "ليلة", "الليل", "النهار",
});
// Words after which an hour word is a clock time. The fifth and sixth end with a tatweel
// (U+0640), the last two with alef maksura (U+0649); their look-alikes do not count.
inline constexpr auto kHourPrepositions = std::to_array<std::string_view>({
    "ف", "مع", "من", "في", "فـ", "لـ", "إلى", "حتى",
});
// "And a half", "and a quarter"... after an hour. Both "ونص" and the two-waw "وونص" occur.
inline constexpr auto kHourFractionWords = std::to_array<std::string_view>({
    "ونص", "وربع", "وثلث", "وونص", "وتلت", "وقسمين",
});
// Whole-token spellings of "percent".
inline constexpr auto kPercentWords = std::to_array<std::string_view>({"بالمئة", "بالميت"});
// Decade words: the plural ending (the article that may precede the digits is kArticle).
inline constexpr std::string_view kDecadeEnding = "ينات";

// Equality with one entry of a short list.
template <std::size_t N>
constexpr bool is_one_of(const std::array<std::string_view, N>& list, std::string_view w) noexcept {
  return std::find(list.begin(), list.end(), w) != list.end();
}

}  // namespace semantic_lists

// The twelve set lists.
enum class WordList : std::uint8_t {
  Money,
  Unit,
  TimeUnit,
  DayPart,
  DDayPart,
  Hour,
  Date,
  Duration,
  Number,
  Ordinal,
  Fraction,
  Address,
};
inline constexpr std::size_t kWordListCount = 12;

// A set of WordList values, one bit each.
using WordListMask = std::uint16_t;
constexpr WordListMask bit(WordList list) noexcept {
  return static_cast<WordListMask>(1u << static_cast<unsigned>(list));
}

// The twelve set lists as one hash table: every distinct word once, with the lists it belongs
// to. The tagger asks up to a dozen membership questions about a token; with this layout they
// cost one hash and one probe instead of a lookup per list. Lookups take a string_view and
// allocate nothing. The table refers to the compiled-in list entries, never copies them.
class SemanticWordSets {
 public:
  SemanticWordSets();

  // The lists that contain exactly this word (byte for byte); 0 when none does.
  WordListMask lists_of(std::string_view word) const noexcept;
  bool contains(WordList list, std::string_view word) const noexcept {
    return (lists_of(word) & bit(list)) != 0;
  }
  // Distinct entries of one list.
  std::size_t size(WordList list) const noexcept {
    return sizes_[static_cast<std::size_t>(list)];
  }

 private:
  struct Slot {
    std::string_view word;  // empty slot: data() == nullptr
    std::uint32_t hash = 0;
    WordListMask lists = 0;
  };
  void add(WordList list, std::string_view word);

  std::vector<Slot> slots_;  // open addressing, linear probing, size a power of two
  SmallKeyFilter filter_;    // every word of slots_: most tokens are in no list
  std::array<std::size_t, kWordListCount> sizes_{};
};

// The shared table, built on the first call (safe when several threads make that call at once).
const SemanticWordSets& semantic_word_sets();

}  // namespace kelvora
