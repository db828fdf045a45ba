// What the entity rules ask of each token, worked out once per phrase.
//
// The rules put the same few questions to every token, several times over: is it a boundary
// word, a trigger word of one of the kinds, a name connector, a first name, a place, a group
// word? Each answer depends only on the token's text and base form, and the sets behind the
// answers are small. So every word that answers yes to any question is listed once, ahead of
// time, with the questions it answers: a token's answers cost one probe for its text and one
// for its base form.
//
// What each question accepts:
// - a boundary word: a stop word, "و" or "أو", or a text whose first character is a
//   punctuation mark;
// - a title, street, organisation, event or facility word: the text is an entry, an entry
//   after the article or the conjunction, or an entry that carries the article without it
//   (one prefix at most); or the base form is an entry exactly (for a street word, one of the
//   eight area words); an institution word takes the variants on the base form too;
// - a name connector and a preposition of place: the text exactly;
// - an organisation qualifier: the text or the base form, with one final taa marbuta dropped,
//   is a qualifier with or without its article;
// - a first name, place or group word: the text or the base form is an entry, or an entry
//   behind one prefix of its gazetteer's list; a place also after the prefix with its article
//   put back (للرباط, لرباط).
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
  kBoundaryToken = 1u << 0,
  kTitleToken = 1u << 1,
  kStreetToken = 1u << 2,
  kOrgToken = 1u << 3,
  kEventToken = 1u << 4,
  kFacilityToken = 1u << 5,     // a place word or an institution word
  kInstitutionToken = 1u << 6,
  kConnectorToken = 1u << 7,
  kLocativeToken = 1u << 8,     // a preposition of place
  kQualifierToken = 1u << 9,    // an organisation qualifier
  kFirstNameToken = 1u << 10,
  kPlaceToken = 1u << 11,
  kGroupToken = 1u << 12,
  kAffixedToken = 1u << 13,     // the base form differs from the text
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
// The same, written into facts, which holds one element per token.
void token_facts(const RuleWords& words, std::span<const TokenAnalysis> tokens,
                 std::span<std::uint32_t> facts);

}  // namespace kelvora::ner
