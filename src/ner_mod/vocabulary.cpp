/*
 * Answers, for one word at a time, whether it ends a span, triggers an entity rule, qualifies an
 * organisation or connects names. The trigger tests take two views of a token, its written text
 * and its base form, and one match is enough. Each trigger table is bundled at compile time with
 * shape filters, so a word is first put to the filter and scanned against the table only if its
 * shape may occur there. The state is constant throughout, so calls need no set-up and may come in
 * any order.
 */
#include "ner_mod/vocabulary.hpp"

#include <algorithm>

#include "common/text_classes.hpp"
#include "common/utf8.hpp"
#include "ner_mod/word_filter.hpp"
#include "router/route_phrase.hpp"

namespace kelvora::ner {

namespace {

constexpr std::string_view kOr = "أو";
constexpr std::string_view kTaaMarbuta = "ة";

// The place and institution words together: the facility trigger table.
constexpr auto kFacilityTriggers = [] {
  // The size is the sum of both tables (14 + 6 = 20), so a word added to either one becomes a
  // facility trigger without a change here. Institution words are therefore facility triggers as
  // well.
  std::array<std::string_view, kPlaceTriggers.size() + kInstitutionTriggers.size()> all{};
  std::size_t k = 0;
  for (auto w : kPlaceTriggers) all[k++] = w;
  for (auto w : kInstitutionTriggers) all[k++] = w;
  return all;
}();

// Takes the first eight entries by position, so the order of kStreetTriggers matters. A base form
// باب is not matched through this table, while the written word الباب still matches through the
// full one.
constexpr WordTable kStreetBaseTable = WordTable(kStreetTriggers).first(kStreetAreaWords);

// Prefilters: the exact entries of a table, or every word matches_trigger accepts for it.
constexpr WordFilter exact_filter(WordTable table) noexcept {
  WordFilter f;
  for (std::string_view e : table) f.add(e);
  return f;
}

// Must add every form that matches_trigger accepts. A form missing here would be rejected by the
// filter before the table is scanned, so the two functions have to change together.
constexpr WordFilter trigger_filter(WordTable table) noexcept {
  WordFilter f;
  for (std::string_view e : table) {
    f.add(e);
    f.add_prefixed(kArticle, e);
    f.add_prefixed(kConjunction, e);
    if (e.starts_with(kArticle)) f.add(e.substr(kArticle.size()));
  }
  return f;
}

// A table with its prefilters, for the tests asked of every token.
struct TriggerTable {
  // The table is a view, not a copy: the array behind it must outlive this object, as the static
  // tables do.
  WordTable words;
  WordFilter text;  // trigger_filter(words)
  WordTable base_words;
  WordFilter base;  // exact_filter(base_words)

  bool text_matches(std::string_view w) const noexcept {
    // A "no" from the filter is final, but a "maybe" can be another word of the same shape, so the
    // table scan has the last word.
    return text.may_hold(w) && matches_trigger(w, words);
  }
  bool base_matches(std::string_view w) const noexcept {
    return base.may_hold(w) && in_table(w, base_words);
  }
};

constexpr TriggerTable make_table(WordTable words, WordTable base_words) noexcept {
  return {words, trigger_filter(words), base_words, exact_filter(base_words)};
}

constexpr TriggerTable kTitle = make_table(kTitleTriggers, kTitleTriggers);
constexpr TriggerTable kStreet = make_table(kStreetTriggers, kStreetBaseTable);
constexpr TriggerTable kOrg = make_table(kOrgTriggers, kOrgTriggers);
constexpr TriggerTable kEvent = make_table(kEventTriggers, kEventTriggers);
constexpr TriggerTable kFacility = make_table(kFacilityTriggers, kFacilityTriggers);
constexpr TriggerTable kInstitution = make_table(kInstitutionTriggers, kInstitutionTriggers);

// The two conjunctions are not in kStopWords and need adding by hand, since is_boundary_word asks
// this filter before it compares any word.
constexpr WordFilter kBoundaryWordFilter = [] {
  WordFilter f = exact_filter(kStopWords);
  f.add(kConjunction);
  f.add(kOr);
  return f;
}();

// The word without a leading prefix, or an empty view when the word does not start with it.
// A word equal to the prefix leaves an empty rest too; no table holds the empty word, so
// both cases simply fail to match.
inline std::string_view after_prefix(std::string_view word, std::string_view prefix) noexcept {
  return word.starts_with(prefix) ? word.substr(prefix.size()) : std::string_view{};
}

}  // namespace

bool in_table(std::string_view word, WordTable table) noexcept {
  return std::find(table.begin(), table.end(), word) != table.end();
}

bool is_boundary_punct(char32_t cp) noexcept { return is_punct_char(cp); }

bool is_boundary_word(std::string_view word) noexcept {
  if (word.empty()) return false;
  if (kBoundaryWordFilter.may_hold(word) &&
      (word == kConjunction || word == kOr || in_table(word, kStopWords))) {
    return true;
  }
  // Only the first code point is decoded, so a mark later in the word does not make it a boundary.
  std::size_t pos = 0;
  return is_boundary_punct(decode_one(word, pos));
}

// At most one prefix is taken off. With the entry شركة, وشركة matches, but a word with both the
// conjunction and the article does not match that entry.
bool matches_trigger(std::string_view word, WordTable table) noexcept {
  const std::string_view without_article = after_prefix(word, kArticle);
  const std::string_view without_conjunction = after_prefix(word, kConjunction);
  for (std::string_view e : table) {
    if (word == e) return true;
    if (!without_article.empty() && without_article == e) return true;
    if (!without_conjunction.empty() && without_conjunction == e) return true;
    // The reverse case: the entry carries the article and the word lacks it, as دوكتور does
    // against الدوكتور. Comparing sizes first spares the substring work for most entries.
    if (e.size() == word.size() + kArticle.size() && e.starts_with(kArticle) &&
        e.substr(kArticle.size()) == word) {
      return true;
    }
  }
  return false;
}

bool is_title_trigger(std::string_view text, std::string_view base) noexcept {
  return kTitle.text_matches(text) || kTitle.base_matches(base);
}

bool is_street_trigger(std::string_view text, std::string_view base) noexcept {
  return kStreet.text_matches(text) || kStreet.base_matches(base);
}

bool is_org_trigger(std::string_view text, std::string_view base) noexcept {
  return kOrg.text_matches(text) || kOrg.base_matches(base);
}

bool is_event_trigger(std::string_view text, std::string_view base) noexcept {
  return kEvent.text_matches(text) || kEvent.base_matches(base);
}

bool is_facility_trigger(std::string_view text, std::string_view base) noexcept {
  return kFacility.text_matches(text) || kFacility.base_matches(base);
}

bool is_institution_trigger(std::string_view text, std::string_view base) noexcept {
  // Unlike the other kinds, the base form also gets the prefix-tolerant match, so a base that
  // still carries the article can be found.
  return kInstitution.text_matches(text) || kInstitution.text_matches(base);
}

bool is_street_trigger(const TokenAnalysis& t) noexcept {
  return is_street_trigger(t.token, base_form(t));
}

// Dropping a final ة lets the masculine entries cover feminine words: الوطنية becomes الوطني, an
// entry, and وطنية becomes وطني, which equals that entry without its article. An entry that itself
// ended in ة could never match. A lone ة leaves an empty word and yields false.
bool is_org_qualifier(std::string_view word) noexcept {
  if (word.ends_with(kTaaMarbuta)) word.remove_suffix(kTaaMarbuta.size());
  for (std::string_view q : kOrgQualifiers) {
    if (word == q) return true;
    if (q.starts_with(kArticle) && q.substr(kArticle.size()) == word) return true;
  }
  return false;
}

// Exact match only: a connector with a conjunction glued in front, such as وبن, is not recognised.
bool is_name_connector(std::string_view word) noexcept { return in_table(word, kNameConnectors); }

}  // namespace kelvora::ner
