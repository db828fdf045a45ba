// A token's facts against the single word tests they stand for, over every word of the tables
// and gazetteers with every prefix and ending the tests know, and beside base forms of all
// kinds.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ner_mod/gazetteer.hpp"
#include "ner_mod/rule_words.hpp"
#include "ner_mod/vocabulary.hpp"

namespace kelvora::ner {
namespace {

// What the word tests answer for a token with this text and base form.
std::uint32_t expected_facts(const NameGazetteer& names, const GroupGazetteer& groups,
                             std::string_view text, std::string_view base) {
  const bool stripped = base != text;
  std::uint32_t f = 0;
  const auto set = [&f](bool on, std::uint32_t bit) { f |= on ? bit : 0; };
  set(is_boundary_word(text), kBoundaryToken);
  set(is_title_trigger(text, base), kTitleToken);
  set(is_street_trigger(text, base), kStreetToken);
  set(is_org_trigger(text, base), kOrgToken);
  set(is_event_trigger(text, base), kEventToken);
  set(is_facility_trigger(text, base), kFacilityToken);
  set(is_institution_trigger(text, base), kInstitutionToken);
  set(is_name_connector(text), kConnectorToken);
  set(in_table(text, kLocativePrepositions), kLocativeToken);
  set(is_org_qualifier(text) || is_org_qualifier(base), kQualifierToken);
  set(is_first_name(names, text, base), kFirstNameToken);
  set(is_place(names, text) || (stripped && is_place(names, base)), kPlaceToken);
  set(is_group_word(groups, text) || (stripped && is_group_word(groups, base)), kGroupToken);
  set(stripped, kAffixedToken);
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
