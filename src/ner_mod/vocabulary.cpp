#include "ner_mod/vocabulary.hpp"

#include <algorithm>

#include "common/utf8.hpp"
#include "router/route_phrase.hpp"

namespace kelvora::ner {

namespace {

constexpr std::string_view kOr = "أو";
constexpr std::string_view kTaaMarbuta = "ة";

// The place and institution words together: the facility trigger table.
constexpr auto kFacilityTriggers = [] {
  std::array<std::string_view, kPlaceTriggers.size() + kInstitutionTriggers.size()> all{};
  std::size_t k = 0;
  for (auto w : kPlaceTriggers) all[k++] = w;
  for (auto w : kInstitutionTriggers) all[k++] = w;
  return all;
}();

constexpr WordTable street_base_table() noexcept {
  return WordTable(kStreetTriggers).first(kStreetAreaWords);
}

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

bool is_boundary_punct(char32_t cp) noexcept {
  switch (cp) {
    case U'!': case U'"': case U'\'': case U'(': case U')': case U',': case U'-':
    case U'.': case U'/': case U':': case U';': case U'?': case U'[': case U'\\':
    case U']': case U'`': case U'{': case U'}':
    case 0x060C: case 0x061B: case 0x061F: case 0x00AB: case 0x00BB:
      return true;
    default:
      return false;
  }
}

bool is_boundary_word(std::string_view word) noexcept {
  if (word.empty()) return false;
  if (word == kConjunction || word == kOr || in_table(word, kStopWords)) return true;
  std::size_t pos = 0;
  return is_boundary_punct(decode_one(word, pos));
}

bool matches_trigger(std::string_view word, WordTable table) noexcept {
  const std::string_view without_article = after_prefix(word, kArticle);
  const std::string_view without_conjunction = after_prefix(word, kConjunction);
  for (std::string_view e : table) {
    if (word == e) return true;
    if (!without_article.empty() && without_article == e) return true;
    if (!without_conjunction.empty() && without_conjunction == e) return true;
    if (e.size() == word.size() + kArticle.size() && e.starts_with(kArticle) &&
        e.substr(kArticle.size()) == word) {
      return true;
    }
  }
  return false;
}

bool is_title_trigger(std::string_view text, std::string_view base) noexcept {
  return matches_trigger(text, kTitleTriggers) || in_table(base, kTitleTriggers);
}

bool is_street_trigger(std::string_view text, std::string_view base) noexcept {
  return matches_trigger(text, kStreetTriggers) || in_table(base, street_base_table());
}

bool is_org_trigger(std::string_view text, std::string_view base) noexcept {
  return matches_trigger(text, kOrgTriggers) || in_table(base, kOrgTriggers);
}

bool is_event_trigger(std::string_view text, std::string_view base) noexcept {
  return matches_trigger(text, kEventTriggers) || in_table(base, kEventTriggers);
}

bool is_facility_trigger(std::string_view text, std::string_view base) noexcept {
  return matches_trigger(text, kFacilityTriggers) || in_table(base, kFacilityTriggers);
}

bool is_institution_trigger(std::string_view text, std::string_view base) noexcept {
  return matches_trigger(text, kInstitutionTriggers) ||
         matches_trigger(base, kInstitutionTriggers);
}

bool is_title_trigger(const TokenAnalysis& t) noexcept {
  return is_title_trigger(t.token, base_form(t));
}
bool is_street_trigger(const TokenAnalysis& t) noexcept {
  return is_street_trigger(t.token, base_form(t));
}
bool is_org_trigger(const TokenAnalysis& t) noexcept {
  return is_org_trigger(t.token, base_form(t));
}
bool is_event_trigger(const TokenAnalysis& t) noexcept {
  return is_event_trigger(t.token, base_form(t));
}
bool is_facility_trigger(const TokenAnalysis& t) noexcept {
  return is_facility_trigger(t.token, base_form(t));
}
bool is_institution_trigger(const TokenAnalysis& t) noexcept {
  return is_institution_trigger(t.token, base_form(t));
}

bool follows_locative_preposition(std::span<const TokenAnalysis> tokens, std::size_t i) noexcept {
  return i > 0 && i <= tokens.size() && in_table(tokens[i - 1].token, kLocativePrepositions);
}

bool is_org_qualifier(std::string_view word) noexcept {
  if (word.ends_with(kTaaMarbuta)) word.remove_suffix(kTaaMarbuta.size());
  for (std::string_view q : kOrgQualifiers) {
    if (word == q) return true;
    if (q.starts_with(kArticle) && q.substr(kArticle.size()) == word) return true;
  }
  return false;
}

bool is_name_connector(std::string_view word) noexcept { return in_table(word, kNameConnectors); }

}  // namespace kelvora::ner
