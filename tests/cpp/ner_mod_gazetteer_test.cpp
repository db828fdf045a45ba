// Gazetteer loading (built-in and broken documents), the words the gazetteers answer for, and
// the three gazetteer rules on gazetteers made from small documents.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "ner_mod/gazetteer.hpp"
#include "ner_mod/rule_words.hpp"
#include "ner_mod/rules.hpp"

namespace kelvora::ner {
namespace {

// Whether a token with this text and base form has the fact, on the given gazetteers or on
// the built-in ones.
bool has(const RuleWords& words, std::uint32_t fact, std::string_view text, std::string_view base) {
  return (words.facts_of(text, base) & fact) != 0;
}
bool has(std::uint32_t fact, std::string_view text, std::string_view base) {
  return has(rule_words(), fact, text, base);
}
bool has(std::uint32_t fact, std::string_view word) { return has(fact, word, word); }

// First in this file, so that the threads really race for the first load.
TEST(GazetteerLoading, ConcurrentFirstUseBuildsOneSet) {
  std::vector<const NameGazetteer*> names(8);
  std::vector<const GroupGazetteer*> groups(8);
  std::vector<std::thread> threads;
  for (std::size_t k = 0; k < 8; ++k) {
    threads.emplace_back([&, k] {
      names[k] = &name_gazetteer();
      groups[k] = &group_gazetteer();
    });
  }
  for (auto& t : threads) t.join();
  for (std::size_t k = 1; k < 8; ++k) {
    EXPECT_EQ(names[k], names[0]);
    EXPECT_EQ(groups[k], groups[0]);
  }
}

TEST(GazetteerLoading, BuiltInDocumentsGiveTheirFullSets) {
  const NameGazetteer& names = name_gazetteer();
  EXPECT_EQ(names.first_names.size(), 50u);
  EXPECT_EQ(names.places.size(), 67u);
  EXPECT_EQ(names.longest_multiword_place, std::string_view("الفقيه بن صالح").size());
  const GroupGazetteer& groups = group_gazetteer();
  EXPECT_EQ(groups.nationalities.size(), 30u);
  EXPECT_EQ(groups.languages.size(), 18u);
  EXPECT_EQ(groups.religions.size(), 6u);
}

TEST(GazetteerLoading, AnythingButAnArrayOfStringsGivesAnEmptySet) {
  struct Case {
    std::string_view doc;
    std::size_t size;
  } cases[] = {
      {R"(["فاس", "سلا"])", 2},
      {" \n\t[\"فاس\"]\r\n ", 1},
      {"[]", 0},
      {R"(["فاس", "فاس"])", 1},
      {"", 0},
      {"   ", 0},
      {"[", 0},
      {R"(["فاس")", 0},
      {R"(["فاس"] x)", 0},
      {R"(["فاس"] ["سلا"])", 0},
      {R"(["فاس", 2])", 0},
      {R"(["فاس", null])", 0},
      {R"([["فاس"]])", 0},
      {R"({"a": ["فاس"]})", 0},
      {R"("فاس")", 0},
      {"null", 0},
      {"[\"\xff\"]", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_string_array(c.doc).size(), c.size) << c.doc;
}

TEST(GazetteerLoading, NameDocumentsFailIndependently) {
  const NameGazetteer g = load_name_gazetteer("[1]", R"(["الرباط", "الدار البيضاء"])");
  EXPECT_TRUE(g.first_names.empty());
  EXPECT_EQ(g.places.size(), 2u);
  EXPECT_TRUE(has(RuleWords(g, GroupGazetteer{}), kPlaceToken, "للرباط", "للرباط"));
  const NameGazetteer h = load_name_gazetteer(R"(["محمد"])", "{");
  EXPECT_TRUE(has(RuleWords(h, GroupGazetteer{}), kFirstNameToken, "محمد", "محمد"));
  EXPECT_TRUE(h.places.empty());
  EXPECT_EQ(h.longest_multiword_place, 0u);
}

TEST(GazetteerLoading, GroupDocumentNeedsAllThreeArrays) {
  struct Case {
    std::string_view doc;
    bool loaded;
  } cases[] = {
      {R"({"nationalities": ["المغربي"], "languages": ["العربية"], "religions": ["مسلم"]})",
       true},
      {R"({"religions": ["مسلم"], "languages": [], "nationalities": ["المغربي"], "x": 1})", true},
      {R"({"nationalities": ["المغربي"], "languages": ["العربية"]})", false},
      {R"({"nationalities": ["المغربي"], "languages": ["العربية"], "religions": "مسلم"})",
       false},
      {R"({"nationalities": ["المغربي"], "languages": [7], "religions": ["مسلم"]})", false},
      {R"({"nationalities": [], "languages": [], "religions": []} [])", false},
      {R"([["المغربي"], ["العربية"], ["مسلم"]])", false},
      {"", false},
  };
  for (const Case& c : cases) {
    const RuleWords words(NameGazetteer{}, load_group_gazetteer(c.doc));
    EXPECT_EQ(has(words, kGroupToken, "المغربي", "المغربي"), c.loaded) << c.doc;
    EXPECT_EQ(has(words, kGroupToken, "مسلم", "مسلم"), c.loaded) << c.doc;
  }
}

TEST(WordTests, EveryEntryIsFoundBareAndWithEachPrefix) {
  const NameGazetteer& names = name_gazetteer();
  for (const std::string& w : names.first_names) {
    EXPECT_TRUE(has(kFirstNameToken, w)) << w;
    EXPECT_TRUE(has(kFirstNameToken, "x", w)) << w;
    for (std::string_view p : kNamePrefixes) {
      EXPECT_TRUE(has(kFirstNameToken, std::string(p) + w, "x")) << p << w;
    }
  }
  for (const std::string& w : names.places) {
    EXPECT_TRUE(has(kPlaceToken, w)) << w;
    for (std::string_view p : kPlacePrefixes) {
      EXPECT_TRUE(has(kPlaceToken, std::string(p) + w)) << p << w;
      if (w.starts_with("ال")) EXPECT_TRUE(has(kPlaceToken, std::string(p) + w.substr(4))) << p << w;
    }
  }
  const GroupGazetteer& groups = group_gazetteer();
  for (const WordSet* set : {&groups.nationalities, &groups.languages, &groups.religions}) {
    for (const std::string& w : *set) {
      EXPECT_TRUE(has(kGroupToken, w)) << w;
      for (std::string_view p : kGroupPrefixes) {
        EXPECT_TRUE(has(kGroupToken, std::string(p) + w)) << p << w;
      }
    }
  }
}

struct WordCase {
  std::string_view word;
  bool expected;
};

TEST(WordTests, FirstNameOnTextOrBaseWithOnePrefix) {
  struct Case {
    std::string_view text, base;
    bool expected;
  } cases[] = {
      {"محمد", "محمد", true},     {"وأمين", "وأمين", true},   {"لفاطمة", "لفاطمة", true},
      {"فمريم", "فمريم", true},   {"بسلمى", "بسلمى", true},   {"الطيب", "الطيب", true},
      {"والطيب", "والطيب", true}, {"كمحمد", "كمحمد", false}, {"وبمحمد", "وبمحمد", false},
      {"خديجتنا", "خديجة", true}, {"وخديجتنا", "وخديجة", true}, {"محمدي", "محمدي", false},
      {"", "", false},            {"و", "و", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(has(kFirstNameToken, c.text, c.base), c.expected) << c.text << ' ' << c.base;
  }
}

TEST(WordTests, PlaceWithOnePrefixAndTheArticlePutBack) {
  const WordCase cases[] = {
      {"الرباط", true},  {"للرباط", true},  {"بالرباط", true}, {"فالرباط", true},
      {"والرباط", true}, {"كالرباط", true}, {"مالرباط", true}, {"لرباط", true},
      {"وفاس", true},    {"بفاس", true},    {"المغرب", true},  {"بالمغرب", true},
      {"رباط", false},   {"الفاس", true},   {"للفاس", true},   {"وللرباط", false},
      {"مغرب", false},   {"سيدي قاسم", true}, {"لدار البيضاء", true}, {"", false},
  };
  for (const WordCase& c : cases) EXPECT_EQ(has(kPlaceToken, c.word), c.expected) << c.word;
}

TEST(WordTests, GroupWordWithOnePrefixNoArticlePutBack) {
  const WordCase cases[] = {
      {"المغربي", true},   {"بالمغربي", true}, {"مغربي", false},  {"لالعربية", true},
      {"فالعربية", true},  {"والعربية", true}, {"العربية", true}, {"عربية", false},
      {"مسلم", true},      {"لمسلم", true},    {"المسلم", true},  {"وللمغربي", false},
      {"الإسلام", true},   {"بالإسلام", true}, {"إسلام", false},  {"", false},
  };
  for (const WordCase& c : cases) EXPECT_EQ(has(kGroupToken, c.word), c.expected) << c.word;
}

// Rules on small gazetteers.

std::vector<TokenAnalysis> tokens_of(const std::vector<std::string>& words) {
  std::vector<TokenAnalysis> out(words.size());
  std::size_t offset = 0;
  for (std::size_t i = 0; i < words.size(); ++i) {
    out[i].token = words[i];
    out[i].index = i;
    out[i].char_offset = offset;
    offset += words[i].size() + 1;
  }
  return out;
}

std::vector<std::vector<std::size_t>> spans(const std::vector<TokenAnalysis>& tokens,
                                            const std::vector<EntityCandidate>& candidates) {
  std::vector<std::vector<std::size_t>> out;
  for (const Entity& e : build_entities(tokens, candidates)) out.push_back(e.token_indices);
  return out;
}

using Spans = std::vector<std::vector<std::size_t>>;

// The facts the rules read, on gazetteers of the test's own.
std::vector<std::uint32_t> facts_of(const NameGazetteer& names, const GroupGazetteer& groups,
                                    Tokens tokens) {
  return token_facts(RuleWords(names, groups), tokens);
}

TEST(PlaceRule, LongestMultiWordPlaceFirst) {
  const NameGazetteer g = load_name_gazetteer("[]", R"(["a b", "a b c", "b c d e"])");
  const auto tokens = tokens_of({"a", "b", "c", "d", "e"});
  std::vector<EntityCandidate> c(tokens.size());
  std::uint32_t counter = 0;
  apply_place_rule(g, tokens, facts_of(g, {}, tokens), c, counter);
  EXPECT_EQ(spans(tokens, c), (Spans{{0, 1, 2}}));
  EXPECT_EQ(counter, 1u);
}

TEST(PlaceRule, PartlyLabelledMatchFallsBackToShorter) {
  const NameGazetteer g = load_name_gazetteer("[]", R"(["a b", "a b c"])");
  const auto tokens = tokens_of({"a", "b", "c"});
  std::vector<EntityCandidate> c(tokens.size());
  c[2] = {label::kCardinal, 0.95, 0};
  std::uint32_t counter = 1;
  apply_place_rule(g, tokens, facts_of(g, {}, tokens), c, counter);
  EXPECT_EQ(spans(tokens, c), (Spans{{0, 1}, {2}}));
  EXPECT_EQ(c[0].label, label::kLoc);
  EXPECT_EQ(c[0].span_id, 1u);
}

TEST(PlaceRule, FourWordPlaceAndNoMatchAcrossLabelledStart) {
  const NameGazetteer g = load_name_gazetteer("[]", R"(["w x y z"])");
  auto tokens = tokens_of({"q", "w", "x", "y", "z"});
  std::vector<EntityCandidate> c(tokens.size());
  std::uint32_t counter = 0;
  apply_place_rule(g, tokens, facts_of(g, {}, tokens), c, counter);
  EXPECT_EQ(spans(tokens, c), (Spans{{1, 2, 3, 4}}));
  std::vector<EntityCandidate> d(tokens.size());
  d[1] = {label::kPerson, 0.7, 0};
  apply_place_rule(g, tokens, facts_of(g, {}, tokens), d, counter);
  EXPECT_EQ(spans(tokens, d), (Spans{{1}}));
}

TEST(PlaceRule, JoinsTokenTextsEvenWhenATokenHoldsASpace) {
  const auto tokens = tokens_of({"الفقيه بن", "صالح", "و", "الدار", "البيضاء"});
  std::vector<EntityCandidate> c(tokens.size());
  std::uint32_t counter = 0;
  apply_place_rule(name_gazetteer(), tokens, token_facts(rule_words(), tokens), c, counter);
  EXPECT_EQ(spans(tokens, c), (Spans{{0, 1}, {3, 4}}));
}

TEST(GazetteerRules, FirstNameStageBeforePlaceStage) {
  // A word in both lists: the earlier first-name stage takes it.
  const NameGazetteer g = load_name_gazetteer(R"(["فاس"])", R"(["فاس"])");
  const auto tokens = tokens_of({"فاس"});
  std::vector<EntityCandidate> c(1);
  std::uint32_t counter = 0;
  apply_first_name_rule(tokens, facts_of(g, {}, tokens), c, counter);
  apply_place_rule(g, tokens, facts_of(g, {}, tokens), c, counter);
  EXPECT_EQ(c[0].label, label::kPerson);
  EXPECT_EQ(counter, 1u);
}

TEST(GazetteerRules, BrokenDocumentsLabelNothing) {
  const NameGazetteer names = load_name_gazetteer("not json", "[\"الرباط\",]");
  const GroupGazetteer groups = load_group_gazetteer("{\"nationalities\": [\"المغربي\"]}");
  const auto tokens = tokens_of({"محمد", "أمين", "الرباط", "الدار", "البيضاء", "المغربي"});
  std::vector<EntityCandidate> c(tokens.size());
  std::uint32_t counter = 0;
  apply_first_name_rule(tokens, facts_of(names, {}, tokens), c, counter);
  apply_place_rule(names, tokens, facts_of(names, {}, tokens), c, counter);
  apply_group_rule(tokens, facts_of({}, groups, tokens), c, counter);
  EXPECT_TRUE(spans(tokens, c).empty());
  EXPECT_EQ(counter, 0u);
}

}  // namespace
}  // namespace kelvora::ner
