// The trigger-word rules: a title, street, organisation, facility or event word and a short
// run of following tokens become one entity. Each rule scans left to right; a token labelled
// by an earlier application is no longer free, which keeps later applications off it. Every
// window is bounded, so each rule is linear in the number of tokens.
#include <algorithm>

#include "ner_mod/rules.hpp"

namespace kelvora::ner {

namespace {

// Resets the candidates in [from, to) that belong to span g.
inline void reset_span(Candidates candidates, std::size_t from, std::size_t to,
                       std::uint32_t g) noexcept {
  for (std::size_t k = from; k < to; ++k) {
    if (candidates[k].span_id == g) candidates[k].reset();
  }
}

// Semantic labels a title may swallow: numbers and times can be part of a name ("سيدي 12").
inline bool title_may_take(const EntityCandidate& c) noexcept {
  if (!c.labelled()) return true;
  const std::string_view l = *c.label;
  return l == label::kTime || l == label::kDate || l == label::kOrdinal ||
         l == label::kCardinal || l == label::kFraction;
}

// Numbers after a street word are the house or lane number.
inline bool street_may_take(const EntityCandidate& c) noexcept {
  return !c.labelled() || *c.label == label::kCardinal || *c.label == label::kDecimal;
}

// A free follower of a facility word: organisation words stop it, other facility words do not.
inline bool facility_takes(Facts facts, Candidates candidates, std::size_t j) noexcept {
  return j < facts.size() && !(facts[j] & (kBoundaryToken | kOrgToken)) &&
         !candidates[j].labelled();
}

// The organisation and event rules differ only in their trigger and label.
void apply_two_follower_rule(Facts facts, Candidates candidates, std::uint32_t& counter,
                             std::uint32_t trigger, std::string_view lbl) {
  const std::size_t n = facts.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (candidates[i].labelled() || !(facts[i] & trigger)) continue;
    const std::uint32_t g = counter;
    candidates[i].set(lbl, 0.85, g);
    const auto free_follower = [&](std::size_t j) {
      return j < n && !(facts[j] & (kBoundaryToken | trigger)) && !candidates[j].labelled();
    };
    if (!free_follower(i + 1)) {
      candidates[i].reset();
      continue;
    }
    candidates[i + 1].set(lbl, 0.75, g);
    if (free_follower(i + 2)) candidates[i + 2].set(lbl, 0.75, g);
    ++counter;
  }
}

}  // namespace

void apply_title_rule(Tokens tokens, Facts facts, Candidates candidates, std::uint32_t& counter) {
  const std::size_t n = tokens.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (candidates[i].labelled() || !(facts[i] & kTitleToken)) continue;
    const std::uint32_t g = counter;
    candidates[i].set(label::kPerson, 0.9, g);
    if (i + 1 == n) {
      candidates[i].reset();
      continue;
    }
    int names = 0;
    std::size_t last = i;
    std::size_t j = i + 1;
    const std::size_t end = std::min(i + 5, n);
    while (j < end) {
      if (facts[j] & (kBoundaryToken | kTitleToken)) break;
      if (!title_may_take(candidates[j])) break;
      candidates[j].set(label::kPerson, 0.8, g);
      if (!(facts[j] & kConnectorToken)) {
        last = j;
        if (++names == 2) {
          ++j;
          break;
        }
      }
      ++j;
    }
    if (names == 0) {
      // The title and whatever connectors it collected are undone together.
      candidates[i].reset();
      reset_span(candidates, i + 1, j, g);
      continue;
    }
    ++counter;
    // Connectors after the last name word ("الحاج محمد بن") are not part of the name.
    reset_span(candidates, last + 1, j, g);
  }
}

void apply_street_rule(Tokens tokens, Facts facts, Candidates candidates, std::uint32_t& counter) {
  const std::size_t n = tokens.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (!(facts[i] & kStreetToken)) continue;
    EntityCandidate& trigger = candidates[i];
    std::uint32_t g;
    if (!trigger.labelled()) {
      g = counter;
      trigger.set(label::kLoc, 0.85, g);
    } else if (*trigger.label == label::kAddress) {
      // The tagger's address word becomes the trigger and keeps its span.
      g = trigger.span_id;
      trigger.label = label::kLoc;
      trigger.confidence = 0.85;
    } else if (*trigger.label == label::kLoc) {
      g = trigger.span_id;
    } else {
      continue;
    }
    const auto takes = [&](std::size_t k) {
      return !(facts[k] & (kBoundaryToken | kStreetToken)) && street_may_take(candidates[k]);
    };
    const std::size_t j = i + 1;
    if (j == n || !takes(j)) {
      trigger.reset();
      continue;
    }
    candidates[j].set(label::kLoc, 0.75, g);
    const std::size_t end = std::min(i + 4, n);
    for (std::size_t k = i + 2; k < end && takes(k); ++k) {
      candidates[k].set(label::kLoc, 0.75, g);
    }
    ++counter;
  }
}

void apply_org_rule(Tokens, Facts facts, Candidates candidates, std::uint32_t& counter) {
  apply_two_follower_rule(facts, candidates, counter, kOrgToken, label::kOrg);
}

void apply_event_rule(Tokens, Facts facts, Candidates candidates, std::uint32_t& counter) {
  apply_two_follower_rule(facts, candidates, counter, kEventToken, label::kEvent);
}

void apply_facility_rule(Tokens tokens, Facts facts, Candidates candidates,
                         std::uint32_t& counter) {
  const std::size_t n = tokens.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (candidates[i].labelled() || !(facts[i] & kFacilityToken)) continue;
    const std::uint32_t g = counter;
    candidates[i].set(label::kFacility, 0.85, g);
    std::size_t last = i;
    if (facility_takes(facts, candidates, i + 1)) {
      candidates[i + 1].set(label::kFacility, 0.75, g);
      last = i + 1;
      if (facility_takes(facts, candidates, i + 2)) {
        candidates[i + 2].set(label::kFacility, 0.75, g);
        last = i + 2;
      }
    }
    if (last > i) {
      if (facts[i] & kInstitutionToken) {
        bool qualified = false;
        for (std::size_t k = i + 1; k <= last && !qualified; ++k) {
          qualified = facts[k] & kQualifierToken;
        }
        if (qualified) {
          for (std::size_t k = i; k <= last; ++k) {
            if (candidates[k].span_id == g) candidates[k].label = label::kOrg;
          }
        }
      }
      ++counter;
      continue;
    }
    // A lone facility word is kept when it is plainly a place reference: a clitic was
    // stripped from it, or a preposition of place stands before it.
    if ((facts[i] & kAffixedToken) || (i > 0 && (facts[i - 1] & kLocativeToken))) {
      ++counter;
    } else {
      candidates[i].reset();
    }
  }
}

}  // namespace kelvora::ner
