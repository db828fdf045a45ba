// A token's facts against a plain reading of each question, one table scan at a time, over
// every word of the tables and gazetteers with every prefix and ending the questions know,
// and beside base forms of all kinds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/text_classes.hpp"
#include "common/utf8.hpp"
#include "ner_mod/gazetteer.hpp"
#include "ner_mod/rule_words.hpp"
#include "ner_mod/vocabulary.hpp"

namespace kelvora::ner {
namespace {

bool in(std::string_view w, WordTable table) {
  return std::find(table.begin(), table.end(), w) != table.end();
}

// The entry, the entry after the article or the conjunction, or an entry that carries the
// article without it.
bool trigger_variant(std::string_view w, WordTable table) {
  for (std::string_view e : table) {
    if (w == e || w == std::string(kArticle) + std::string(e) ||
        w == std::string(kConjunction) + std::string(e) ||
        (e.starts_with(kArticle) && e.substr(kArticle.size()) == w && !w.empty()))
      return true;
  }
  return false;
}

bool boundary(std::string_view w) {
  if (w.empty()) return false;
  if (w == kConjunction || w == kOr || in(w, kStopWords)) return true;
  std::size_t pos = 0;
  return is_punct_char(decode_one(w, pos));
}

bool qualifier(std::string_view w) {
  if (w.ends_with("ة")) w.remove_suffix(std::string_view("ة").size());
  for (std::string_view q : kOrgQualifiers) {
    if (w == q || (q.starts_with(kArticle) && q.substr(kArticle.size()) == w)) return true;
  }
  return false;
}

// The word, or the word without one of the prefixes, is in the set.
template <class Prefixes>
bool behind_prefix(std::string_view w, const WordSet& set, const Prefixes& prefixes) {
  if (set.contains(w)) return true;
  for (std::string_view p : prefixes) {
    if (w.starts_with(p) && set.contains(w.substr(p.size()))) return true;
  }
  return false;
}

// A place, or a prefix before a place or a place without its article (لرباط).
bool place(const NameGazetteer& g, std::string_view w) {
  if (g.places.contains(w)) return true;
  for (std::string_view p : kPlacePrefixes) {
    if (w.starts_with(p) && g.places_after_prefix.contains(w.substr(p.size()))) return true;
  }
  return false;
}

std::uint32_t expected_facts(const NameGazetteer& names, const GroupGazetteer& groups,
                             std::string_view text, std::string_view base) {
  const WordTable street_area = WordTable(kStreetTriggers).first(kStreetAreaWords);
  std::vector<std::string_view> facility(kPlaceTriggers.begin(), kPlaceTriggers.end());
  facility.insert(facility.end(), kInstitutionTriggers.begin(), kInstitutionTriggers.end());
  const WordTable facilities(facility);
  const auto either = [&](auto test) { return test(text) || test(base); };
  std::uint32_t f = 0;
  const auto set = [&f](bool on, std::uint32_t bit) { f |= on ? bit : 0; };
  set(boundary(text), kBoundaryToken);
  set(trigger_variant(text, kTitleTriggers) || in(base, kTitleTriggers), kTitleToken);
  set(trigger_variant(text, kStreetTriggers) || in(base, street_area), kStreetToken);
  set(trigger_variant(text, kOrgTriggers) || in(base, kOrgTriggers), kOrgToken);
  set(trigger_variant(text, kEventTriggers) || in(base, kEventTriggers), kEventToken);
  set(trigger_variant(text, facilities) || in(base, facilities), kFacilityToken);
  set(either([](std::string_view w) { return trigger_variant(w, kInstitutionTriggers); }),
      kInstitutionToken);
  set(in(text, kNameConnectors), kConnectorToken);
  set(in(text, kLocativePrepositions), kLocativeToken);
  set(either(qualifier), kQualifierToken);
  set(either([&](std::string_view w) { return behind_prefix(w, names.first_names, kNamePrefixes); }),
      kFirstNameToken);
  set(either([&](std::string_view w) { return place(names, w); }), kPlaceToken);
  set(either([&](std::string_view w) { return behind_prefix(w, groups.any, kGroupPrefixes); }),
      kGroupToken);
  set(text != base, kAffixedToken);
  return f;
}

// Every entry of the lists, bare, behind each prefix any test strips, without its article and
// with a final taa marbuta, and a few words that are in none of them.
std::vector<std::string> probe_words(const NameGazetteer& names, const GroupGazetteer& groups) {
  std::vector<std::string> entries;
  const auto take = [&entries](const auto& list) {
    for (std::string_view w : list) entries.emplace_back(w);
  };
  take(kStopWords);
  take(kTitleTriggers);
  take(kStreetTriggers);
  take(kOrgTriggers);
  take(kEventTriggers);
  take(kInstitutionTriggers);
  take(kPlaceTriggers);
  take(kNameConnectors);
  take(kLocativePrepositions);
  take(kOrgQualifiers);
  take(names.first_names);
  take(names.places);
  take(groups.any);
  for (std::string_view w : {"", "و", "أو", "ال", "ة", "،", "«فاس»", "(محمد", "x", "123",
                             "كتاب", "الكتاب", "ولد", "مزيان"}) {
    entries.emplace_back(w);
  }
  std::vector<std::string> prefixes{"", "و", "ال", "وال"};
  for (const auto* list : {&kPlacePrefixes, &kGroupPrefixes}) {
    for (std::string_view p : *list) prefixes.emplace_back(p);
  }
  std::vector<std::string> words;
  for (const std::string& e : entries) {
    std::vector<std::string> forms{e, e + "ة"};
    if (std::string_view(e).starts_with(kArticle)) forms.push_back(e.substr(kArticle.size()));
    if (std::string_view(e).ends_with("ة")) forms.push_back(e.substr(0, e.size() - 2));
    for (const std::string& form : forms) {
      for (const std::string& p : prefixes) words.push_back(p + form);
    }
  }
  return words;
}

void expect_facts_agree(const NameGazetteer& names, const GroupGazetteer& groups) {
  const RuleWords rule(names, groups);
  const std::vector<std::string> words = probe_words(names, groups);
  ASSERT_GT(words.size(), 1000u);
  std::size_t checked = 0;
  for (std::size_t i = 0; i < words.size(); ++i) {
    // Each word as an unstripped token, and beside two other words as its base form.
    for (std::size_t k : {i, (i * 7 + 3) % words.size(), (i * 31 + 11) % words.size()}) {
      const std::string& text = words[i];
      const std::string& base = words[k];
      ASSERT_EQ(rule.facts_of(text, base), expected_facts(names, groups, text, base))
          << "text " << text << " base " << base;
      ++checked;
    }
  }
  EXPECT_EQ(checked, 3 * words.size());
}

TEST(RuleWords, FactsEqualTheWordTestsOnTheBuiltInLists) {
  expect_facts_agree(name_gazetteer(), group_gazetteer());
}

TEST(RuleWords, FactsEqualTheWordTestsOnOtherGazetteers) {
  // An empty entry makes every prefix alone a name; a place of several words keeps its space.
  const NameGazetteer names = load_name_gazetteer(R"(["", "سعيد", "ةة"])",
                                                  R"(["الرباط", "سلا", "الدار البيضاء"])");
  const GroupGazetteer groups = load_group_gazetteer(
      R"({"nationalities": ["المغربي"], "languages": ["عربية"], "religions": [""]})");
  ASSERT_EQ(names.first_names.size(), 3u);
  ASSERT_EQ(groups.any.size(), 3u);
  expect_facts_agree(names, groups);
  expect_facts_agree(NameGazetteer{}, GroupGazetteer{});
}

TEST(RuleWords, TokenFactsFollowTheTokens) {
  std::vector<TokenAnalysis> tokens(3);
  tokens[0].token = "في";
  tokens[1].token = "السوق";
  tokens[1].stem = StemMatch{"سوق", std::nullopt, std::nullopt, false};
  tokens[2].token = "محمد";
  const std::vector<std::uint32_t> facts = token_facts(rule_words(), tokens);
  ASSERT_EQ(facts.size(), 3u);
  EXPECT_EQ(facts[0], kBoundaryToken | kLocativeToken);
  EXPECT_EQ(facts[1], kFacilityToken | kAffixedToken);
  EXPECT_EQ(facts[2], kFirstNameToken);
}

}  // namespace
}  // namespace kelvora::ner
