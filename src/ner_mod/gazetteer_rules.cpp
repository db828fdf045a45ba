// The gazetteer rules, run after the trigger rules: they only label tokens still free.
#include <string>

#include "ner_mod/rules.hpp"
#include "ner_mod/vocabulary.hpp"

namespace kelvora::ner {

namespace {

// Multi-word places are at most this many tokens long.
constexpr std::size_t kLongestPlaceRun = 4;

}  // namespace

void apply_first_name_rule(Tokens tokens, Facts facts, Candidates candidates,
                           std::uint32_t& counter) {
  const std::size_t n = tokens.size();
  std::size_t i = 0;
  while (i < n) {
    if (candidates[i].labelled() || !(facts[i] & kFirstNameToken)) {
      ++i;
      continue;
    }
    candidates[i].set(label::kPerson, 0.7, counter);
    std::size_t next = i + 1;
    // A second name joins the first one, unless the conjunction makes it a second person.
    if (next < n && !candidates[next].labelled() && (facts[next] & kFirstNameToken) &&
        !std::string_view(tokens[next].token).starts_with(kConjunction)) {
      candidates[next].set(label::kPerson, 0.7, counter);
      next = i + 2;
    }
    ++counter;
    i = next;
  }
}

void apply_place_rule(const NameGazetteer& g, Tokens tokens, Facts facts, Candidates candidates,
                      std::uint32_t& counter) {
  const std::size_t n = tokens.size();
  std::string joined;  // reused for every multi-word probe
  std::size_t i = 0;
  while (i < n) {
    if (candidates[i].labelled()) {
      ++i;
      continue;
    }
    if (facts[i] & kPlaceToken) {
      candidates[i].set(label::kLoc, 0.7, counter);
      ++counter;
      ++i;
      continue;
    }
    // Longest first, on the texts as written. The joined text starts with this token's text
    // up to its first space, so unless that is the first word of a multi-word place no
    // length can match.
    std::size_t matched = 0;
    const std::string_view head = std::string_view(tokens[i].token).substr(
        0, std::string_view(tokens[i].token).find(' '));
    const bool may_start = g.multiword_heads.contains(head);
    for (std::size_t len = kLongestPlaceRun; may_start && len >= 2 && matched == 0; --len) {
      if (i + len > n) continue;
      std::size_t bytes = len - 1;
      for (std::size_t k = i; k < i + len; ++k) bytes += tokens[k].token.size();
      if (bytes > g.longest_multiword_place) continue;
      joined.clear();
      for (std::size_t k = i; k < i + len; ++k) {
        if (k > i) joined += ' ';
        joined += tokens[k].token;
      }
      if (!g.places.contains(joined)) continue;
      bool all_free = true;
      for (std::size_t k = i; k < i + len; ++k) all_free = all_free && !candidates[k].labelled();
      if (all_free) matched = len;
    }
    if (matched == 0) {
      ++i;
      continue;
    }
    for (std::size_t k = i; k < i + matched; ++k) candidates[k].set(label::kLoc, 0.7, counter);
    ++counter;
    i += matched;
  }
}

void apply_group_rule(Tokens tokens, Facts facts, Candidates candidates, std::uint32_t& counter) {
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (candidates[i].labelled()) continue;
    if (facts[i] & kGroupToken) {
      candidates[i].set(label::kMisc, 0.8, counter);
      ++counter;
    }
  }
}

}  // namespace kelvora::ner
