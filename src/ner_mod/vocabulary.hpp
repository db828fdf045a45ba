// The trigger vocabulary of the entity rules and the word tests built on it: boundary words,
// trigger words of five kinds, organisation qualifiers and prepositions of place.
//
// Every table is a fixed array of views into static storage, used only as a set. All tests
// compare UTF-8 bytes exactly (no normalization, no case folding) and never allocate.
//
// The tests here each answer one question about one word. The entity rules read the same
// answers for a whole phrase at once from the listing of rule_words.hpp, which is built from
// these tables and checked against these tests.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "common/affix.hpp"
#include "router/word_analysis.hpp"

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

// Exact membership.
bool in_table(std::string_view word, WordTable table) noexcept;

// A stop word, "و", "أو", or a word whose first character is a boundary punctuation mark.
// The empty word is not a boundary word.
bool is_boundary_word(std::string_view word) noexcept;
// The tokenizer's punctuation set (is_punct_char), under the name the entity rules use.
bool is_boundary_punct(char32_t cp) noexcept;

// The word equals an entry, or an entry with the article or the conjunction in front, or an
// entry that carries the article equals the article followed by the word. One prefix at most.
bool matches_trigger(std::string_view word, WordTable table) noexcept;

// Trigger tests on a token's text and base form: matches_trigger on the text against the
// trigger table, or exact equality of the base form with an entry of the base table.
bool is_title_trigger(std::string_view text, std::string_view base) noexcept;
bool is_street_trigger(std::string_view text, std::string_view base) noexcept;
bool is_org_trigger(std::string_view text, std::string_view base) noexcept;
bool is_event_trigger(std::string_view text, std::string_view base) noexcept;
bool is_facility_trigger(std::string_view text, std::string_view base) noexcept;
// Here the base form gets the article and conjunction variants too.
bool is_institution_trigger(std::string_view text, std::string_view base) noexcept;

// The street test on a token: its text, and its base form (the matched stem, else the text).
bool is_street_trigger(const TokenAnalysis& token) noexcept;

// The word, with one final "ة" removed, is a qualifier with or without its article.
bool is_org_qualifier(std::string_view word) noexcept;

bool is_name_connector(std::string_view word) noexcept;

}  // namespace kelvora::ner
