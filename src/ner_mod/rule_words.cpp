#include "ner_mod/rule_words.hpp"

#include <algorithm>

#include "common/affix.hpp"
#include "common/text_classes.hpp"
#include "common/utf8.hpp"
#include "ner_mod/vocabulary.hpp"

namespace kelvora::ner {

namespace {

constexpr std::string_view kTaaMarbuta = "ة";

}  // namespace

void RuleWords::add(std::string_view word, WordFacts facts) { add_joined(word, {}, facts); }

void RuleWords::add_joined(std::string_view head, std::string_view tail, WordFacts facts) {
  std::string w;
  w.reserve(head.size() + tail.size());
  w.append(head).append(tail);
  filter_.add(w);
  WordFacts& entry = words_[std::move(w)];
  entry.as_text |= facts.as_text;
  entry.as_base |= facts.as_base;
}

RuleWords::RuleWords(const NameGazetteer& names, const GroupGazetteer& groups) {
  const WordFacts boundary{kBoundaryToken, 0};
  add(kConjunction, boundary);
  add(kOr, boundary);
  for (std::string_view w : kStopWords) add(w, boundary);

  // A trigger table is asked of the token's text with its variants: the entry, the entry after
  // the article or the conjunction, and an entry that carries the article without it. Of the
  // base form it is asked exactly, except for the institution words, which take the variants
  // there too.
  const auto trigger = [this](WordTable table, WordFacts facts) {
    for (std::string_view e : table) {
      add(e, facts);
      add_joined(kArticle, e, facts);
      add_joined(kConjunction, e, facts);
      if (e.starts_with(kArticle)) add(e.substr(kArticle.size()), facts);
    }
  };
  const auto exact = [this](WordTable table, WordFacts facts) {
    for (std::string_view e : table) add(e, facts);
  };
  const auto text = [](std::uint32_t bit) { return WordFacts{bit, 0}; };
  const auto base = [](std::uint32_t bit) { return WordFacts{0, bit}; };
  const auto either = [](std::uint32_t bit) { return WordFacts{bit, bit}; };
  trigger(kTitleTriggers, text(kTitleToken));
  exact(kTitleTriggers, base(kTitleToken));
  trigger(kStreetTriggers, text(kStreetToken));
  exact(WordTable(kStreetTriggers).first(kStreetAreaWords), base(kStreetToken));
  trigger(kOrgTriggers, text(kOrgToken));
  exact(kOrgTriggers, base(kOrgToken));
  trigger(kEventTriggers, text(kEventToken));
  exact(kEventTriggers, base(kEventToken));
  // The facility words are the place words and the institution words together.
  for (WordTable table : {WordTable(kPlaceTriggers), WordTable(kInstitutionTriggers)}) {
    trigger(table, text(kFacilityToken));
    exact(table, base(kFacilityToken));
  }
  trigger(kInstitutionTriggers, either(kInstitutionToken));
  exact(kNameConnectors, text(kConnectorToken));
  exact(kLocativePrepositions, text(kLocativeToken));

  // A qualifier with or without its article, and either with a final taa marbuta (the
  // feminine). No qualifier ends in the letter itself, so none is doubled.
  static_assert(std::ranges::none_of(kOrgQualifiers,
                                     [](std::string_view q) { return q.ends_with(kTaaMarbuta); }),
                "a qualifier ending in the letter would match only with the letter doubled");
  for (std::string_view q : kOrgQualifiers) {
    for (std::string_view s : {q, q.starts_with(kArticle) ? q.substr(kArticle.size()) : q}) {
      add(s, either(kQualifierToken));
      add_joined(s, kTaaMarbuta, either(kQualifierToken));
    }
  }

  // A gazetteer word behind at most one prefix of its own list. It answers as the text and as
  // the base form alike.
  for (const std::string& n : names.first_names) {
    add(n, either(kFirstNameToken));
    for (std::string_view p : kNamePrefixes) add_joined(p, n, either(kFirstNameToken));
  }
  for (const std::string& place : names.places) add(place, either(kPlaceToken));
  for (const std::string& rest : names.places_after_prefix) {
    for (std::string_view p : kPlacePrefixes) add_joined(p, rest, either(kPlaceToken));
  }
  for (const std::string& w : groups.any) {
    add(w, either(kGroupToken));
    for (std::string_view p : kGroupPrefixes) add_joined(p, w, either(kGroupToken));
  }
}

RuleWords::WordFacts RuleWords::word_facts(std::string_view word) const {
  if (!filter_.may_contain(word)) return {};
  const auto it = words_.find(word);
  return it == words_.end() ? WordFacts{} : it->second;
}

std::uint32_t RuleWords::facts_of(std::string_view text, std::string_view base) const {
  const WordFacts t = word_facts(text);
  std::uint32_t f = t.as_text | (base == text ? t.as_base : word_facts(base).as_base | kAffixedToken);
  if (!(f & kBoundaryToken) && !text.empty()) {
    std::size_t pos = 0;
    if (is_punct_char(decode_one(text, pos))) f |= kBoundaryToken;
  }
  return f;
}

const RuleWords& rule_words() {
  static const RuleWords words(name_gazetteer(), group_gazetteer());
  return words;
}

std::vector<std::uint32_t> token_facts(const RuleWords& words, std::span<const TokenAnalysis> tokens) {
  std::vector<std::uint32_t> facts(tokens.size());
  token_facts(words, tokens, facts);
  return facts;
}

void token_facts(const RuleWords& words, std::span<const TokenAnalysis> tokens,
                 std::span<std::uint32_t> facts) {
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    facts[i] = words.facts_of(tokens[i].token, base_form(tokens[i]));
  }
}

}  // namespace kelvora::ner
