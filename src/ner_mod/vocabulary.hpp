// The trigger vocabulary of the entity rules: boundary words, trigger words of five kinds,
// name connectors, organisation qualifiers and prepositions of place.
//
// Every table is a fixed array of views into static storage, used only as a set, and compared
// as UTF-8 bytes exactly (no normalization, no case folding). The rules read what each token
// is from the listing of rule_words.hpp, which is built from these tables once.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "common/affix.hpp"

namespace kelvora::ner {

using WordTable = std::span<const std::string_view>;

// Words that end a span: particles, prepositions, pronouns and the genitive "ديال" forms.
inline constexpr std::array<std::string_view, 38> kStopWords{
    "في",   "من",   "على",  "مع",    "إلى",  "ب",    "ل",    "ف",   "اللي", "حيت",
    "غير",  "بلا",  "حتى",  "إلا",   "واش",  "علاش", "فين",  "كيفاش", "كان", "غادي",
    "باش",  "هاد",  "داك",  "ديك",   "لا",   "ما",   "ماشي", "هو",  "هي",   "هما",
    "ديال", "ديالي", "ديالك", "ديالو", "ديالها", "أن", "إن",   "ثم"};

inline constexpr std::array<std::string_view, 22> kTitleTriggers{
    "سيدي",  "سيدتي", "لالة", "الأستاذ", "الأستاذة", "الدوكتور", "الدكتورة", "الحاج",
    "الحاجة", "الشيخ", "الشيخة", "مولاي", "لالا",    "حاج",     "حاجة",     "شيخ",
    "شيخة",  "معلم",  "قائد", "باشا",   "عمي",     "خالي"};

// Eight area words, then three building and number words; the base-form test of a street
// trigger knows only the area words (kStreetAreaWords).
inline constexpr std::array<std::string_view, 11> kStreetTriggers{
    "زنقة", "شارع", "حي", "منطقة", "مدينة", "بلاصة", "دوار", "بلاد", "عمارة", "باب", "رقم"};
inline constexpr std::size_t kStreetAreaWords = 8;

inline constexpr std::array<std::string_view, 7> kOrgTriggers{
    "شركة", "مؤسسة", "بنك", "منظمة", "هيئة", "وزارة", "إدارة"};

inline constexpr std::array<std::string_view, 6> kEventTriggers{
    "عيد", "عرس", "حفل", "خطوبة", "مولود", "مولد"};

inline constexpr std::array<std::string_view, 6> kInstitutionTriggers{
    "مستشفى", "مدرسة", "جامعة", "مصنع", "كلية", "معهد"};

inline constexpr std::array<std::string_view, 14> kPlaceTriggers{
    "سبيطار", "عيادة", "صيدلية", "مسجد", "جامع", "كنيسة", "مقبرة",
    "سوق",    "مطار",  "ميناء",  "محطة", "فندق", "رياض",  "حمام"};

// Words inside a person's name that are not name words of their own.
inline constexpr std::array<std::string_view, 3> kNameConnectors{"بن", "بنت", "عبد"};

// Words before a lone facility word that make it a place reference.
inline constexpr std::array<std::string_view, 6> kLocativePrepositions{
    "ف", "ل", "ب", "في", "من", "لل"};

// Adjectives that make an institution an organisation.
inline constexpr std::array<std::string_view, 9> kOrgQualifiers{
    "العام",   "الوطني",  "الملكي",  "المحلي",  "الحكومي",
    "العسكري", "الجامعي", "المركزي", "الإقليمي"};

using kelvora::kArticle;  // common/affix.hpp
inline constexpr std::string_view kConjunction = "و";
// The conjunctions end a span like the stop words, and so does a word whose first character
// is a punctuation mark.
inline constexpr std::string_view kOr = "أو";

}  // namespace kelvora::ner
