// What the entity rules ask of each token, worked out once per phrase.
//
// The rules put the same few questions to every token, several times over: is it a boundary
// word, a trigger word of one of the kinds, a name connector, a first name, a place, a group
// word? Each answer depends only on the token's text and base form, and the sets behind the
// answers are small. So every word that answers yes to any question is listed once, ahead of
// time, with the questions it answers: a token's answers cost one probe for its text and one
// for its base form, instead of a pass over each table and each prefix for each question.
//
// The listing is built from the same tables and prefix lists as the single word tests of
// vocabulary.hpp and gazetteer.hpp, and a token's facts equal what those tests answer for it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/string_hash.hpp"
#include "ner_mod/gazetteer.hpp"
#include "router/route_phrase.hpp"

namespace kelvora::ner {

// The answers for one token, as bits.
enum TokenFact : std::uint32_t {
  kBoundaryToken = 1u << 0,      // is_boundary_word(text)
  kTitleToken = 1u << 1,         // is_title_trigger(token)
  kStreetToken = 1u << 2,        // is_street_trigger(token)
  kOrgToken = 1u << 3,           // is_org_trigger(token)
  kEventToken = 1u << 4,         // is_event_trigger(token)
  kFacilityToken = 1u << 5,      // is_facility_trigger(token)
  kInstitutionToken = 1u << 6,   // is_institution_trigger(token)
  kConnectorToken = 1u << 7,     // is_name_connector(text)
  kLocativeToken = 1u << 8,      // text is a preposition of place
  kQualifierToken = 1u << 9,     // is_org_qualifier(text) or is_org_qualifier(base form)
  kFirstNameToken = 1u << 10,    // is_first_name(text, base form)
  kPlaceToken = 1u << 11,        // is_place(text), or is_place(base form) after stripping
  kGroupToken = 1u << 12,        // is_group_word(text), or of the base form after stripping
  kAffixedToken = 1u << 13,      // the base form differs from the text
};

using Facts = std::span<const std::uint32_t>;

// The words of the trigger tables and of two gazetteers, each with what it answers.
class RuleWords {
 public:
  RuleWords(const NameGazetteer& names, const GroupGazetteer& groups);

  // The facts of a token with this text and base form.
  std::uint32_t facts_of(std::string_view text, std::string_view base) const;

 private:
  // The facts a word gives when it is the token's text, and when it is its base form.
  struct WordFacts {
    std::uint32_t as_text = 0;
    std::uint32_t as_base = 0;
  };
  WordFacts word_facts(std::string_view word) const;
  void add(std::string_view word, WordFacts facts);
  void add_joined(std::string_view head, std::string_view tail, WordFacts facts);  // head + tail

  BasicKeyFilter<16> filter_;
  std::unordered_map<std::string, WordFacts, TransparentStringHash, std::equal_to<>> words_;
};

// The built-in trigger tables and gazetteers, built on first use (thread-safe).
const RuleWords& rule_words();

// One entry of facts per token.
std::vector<std::uint32_t> token_facts(const RuleWords& words, std::span<const TokenAnalysis> tokens);

}  // namespace kelvora::ner
