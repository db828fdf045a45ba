// The entity stages on hand-made token lists: each token's semantic tag and base form are set
// as the tagger and word analysis would set them, so these run without the router.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/utf8.hpp"
#include "ner_mod/ner.hpp"
#include "ner_mod/rules.hpp"
#include "ner_mod/vocabulary.hpp"

namespace kelvora::ner {
namespace {

using Tag = SemanticTag;

struct Tok {
  std::string text;
  OptionalTag tag = std::nullopt;
  std::optional<std::string> stem = std::nullopt;  // base form when word analysis stripped
};

// Tokens laid out as if separated by one space; offsets count code points.
std::vector<TokenAnalysis> make_tokens(const std::vector<Tok>& words) {
  std::vector<TokenAnalysis> out;
  std::size_t offset = 0;
  for (const Tok& t : words) {
    TokenAnalysis a;
    a.token = t.text;
    a.index = out.size();
    a.char_offset = offset;
    a.semantic = t.tag;
    if (t.stem) a.stem = StemMatch{*t.stem, std::nullopt, std::nullopt, false};
    offset += count_code_points(t.text) + 1;
    out.push_back(std::move(a));
  }
  return out;
}

// "TYPE{i,j,...}@conf" per entity, separated by "; ".
std::string describe(const std::vector<Entity>& entities) {
  std::string s;
  for (const Entity& e : entities) {
    if (!s.empty()) s += "; ";
    s += e.entity_type;
    s += '{';
    for (std::size_t k = 0; k < e.token_indices.size(); ++k) {
      if (k) s += ',';
      s += std::to_string(e.token_indices[k]);
    }
    char conf[16];
    std::snprintf(conf, sizeof conf, "}@%.2f", e.confidence);
    s += conf;
  }
  return s;
}

// One token tag per token, "-" for none.
std::string describe_tags(const NerResult& r) {
  std::string s;
  for (const NerToken& t : r.tokens) {
    if (!s.empty()) s += ' ';
    s += t.ner_tag ? std::string(*t.ner_tag) : "-";
  }
  return s;
}

using Stage = void (*)(Tokens, Candidates, std::uint32_t&);
using Rule = void (*)(Tokens, Facts, Candidates, std::uint32_t&);

// A rule on the built-in tables and gazetteers, with the facts it reads worked out here.
template <Rule R>
void builtin(Tokens tokens, Candidates candidates, std::uint32_t& counter) {
  R(tokens, token_facts(rule_words(), tokens), candidates, counter);
}
void builtin_place_rule(Tokens tokens, Candidates candidates, std::uint32_t& counter) {
  apply_place_rule(name_gazetteer(), tokens, token_facts(rule_words(), tokens), candidates, counter);
}

struct StageRun {
  std::vector<EntityCandidate> candidates;
  std::uint32_t counter = 0;
  std::string entities;
};

// The semantic stage and merge, then one stage.
StageRun run_stage(const std::vector<TokenAnalysis>& tokens, Stage stage) {
  StageRun r;
  r.candidates.resize(tokens.size());
  apply_semantic_stage(tokens, r.candidates, r.counter);
  merge_semantic_spans(r.candidates);
  stage(tokens, r.candidates, r.counter);
  r.entities = describe(build_entities(tokens, r.candidates));
  return r;
}

struct RuleCase {
  const char* name;
  Stage stage;
  std::vector<Tok> tokens;
  std::string expected;
};

void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

class RuleTable : public ::testing::TestWithParam<RuleCase> {};

TEST_P(RuleTable, LabelsTheExpectedSpans) {
  const RuleCase& c = GetParam();
  EXPECT_EQ(run_stage(make_tokens(c.tokens), c.stage).entities, c.expected);
}

template <class Case>
std::string case_name(const ::testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

const Tag kCard = Tag::Cardinal;
const Tag kAddr = Tag::Address;
const Tag kMoney = Tag::Money;

INSTANTIATE_TEST_SUITE_P(
    TitleRule, RuleTable,
    ::testing::Values(
        RuleCase{"two_names_around_a_connector", builtin<apply_title_rule>,
                 {{"سيدي"}, {"محمد"}, {"بن"}, {"علي"}}, "PERSON{0,1,2,3}@0.90"},
        RuleCase{"trailing_connector_dropped", builtin<apply_title_rule>,
                 {{"الحاج"}, {"محمد"}, {"بن"}}, "PERSON{0,1}@0.90"},
        RuleCase{"window_ends_at_second_name", builtin<apply_title_rule>,
                 {{"سيدي"}, {"عبد"}, {"الله"}, {"بن"}, {"محمد"}, {"علي"}},
                 "PERSON{0,1,2,3,4}@0.90"},
        RuleCase{"title_alone", builtin<apply_title_rule>, {{"سيدي"}}, ""},
        RuleCase{"title_with_connector_only", builtin<apply_title_rule>, {{"سيدي"}, {"بن"}}, ""},
        RuleCase{"four_connectors_fill_the_window", builtin<apply_title_rule>,
                 {{"سيدي"}, {"بن"}, {"بن"}, {"بنت"}, {"عبد"}, {"محمد"}}, ""},
        RuleCase{"stop_word_ends_window", builtin<apply_title_rule>, {{"سيدي"}, {"في"}, {"محمد"}}, ""},
        RuleCase{"conjunction_ends_window", builtin<apply_title_rule>,
                 {{"سيدي"}, {"محمد"}, {"و"}, {"علي"}}, "PERSON{0,1}@0.90"},
        RuleCase{"punctuation_ends_window", builtin<apply_title_rule>,
                 {{"سيدي"}, {"محمد"}, {"،", Tag::Punct}, {"علي"}}, "PERSON{0,1}@0.90"},
        RuleCase{"second_title_starts_its_own_person", builtin<apply_title_rule>,
                 {{"سيدي"}, {"مولاي"}, {"محمد"}}, "PERSON{1,2}@0.90"},
        RuleCase{"cardinal_taken_as_name", builtin<apply_title_rule>, {{"سيدي"}, {"12", kCard}},
                 "PERSON{0,1}@0.90"},
        RuleCase{"money_stops_and_undoes", builtin<apply_title_rule>,
                 {{"سيدي"}, {"3", kMoney}, {"دراهم", kMoney}}, "MONEY{1,2}@0.95"},
        RuleCase{"title_by_base_form", builtin<apply_title_rule>,
                 {{"وللشيخ", std::nullopt, "الشيخ"}, {"أحمد"}}, "PERSON{0,1}@0.90"}),
    case_name<RuleCase>);

INSTANTIATE_TEST_SUITE_P(
    StreetRule, RuleTable,
    ::testing::Values(
        RuleCase{"number_and_word_absorbed", builtin<apply_street_rule>,
                 {{"زنقة", kAddr}, {"12", kCard}, {"الورد"}}, "LOC{0,1,2}@0.85"},
        RuleCase{"stop_word_undoes_and_clears_address", builtin<apply_street_rule>,
                 {{"زنقة", kAddr}, {"في"}}, ""},
        RuleCase{"lone_street_word_clears_address", builtin<apply_street_rule>, {{"زنقة", kAddr}}, ""},
        RuleCase{"street_word_before_street_word", builtin<apply_street_rule>,
                 {{"زنقة", kAddr}, {"رقم", kAddr}, {"5", kCard}}, "LOC{1,2}@0.85"},
        RuleCase{"untagged_trigger", builtin<apply_street_rule>, {{"منطقة"}, {"الشمال"}},
                 "LOC{0,1}@0.85"},
        RuleCase{"three_followers_at_most", builtin<apply_street_rule>,
                 {{"حي"}, {"1", kCard}, {"2", kCard}, {"3", kCard}, {"4", kCard}},
                 "LOC{0,1,2,3}@0.85; CARDINAL{4}@0.95"},
        RuleCase{"decimal_follower", builtin<apply_street_rule>, {{"شارع", kAddr}, {"3.5", Tag::Decimal}},
                 "LOC{0,1}@0.85"},
        RuleCase{"money_follower_undoes", builtin<apply_street_rule>,
                 {{"زنقة", kAddr}, {"5", kMoney}, {"دراهم", kMoney}}, "MONEY{1,2}@0.95"},
        RuleCase{"later_follower_stops_at_stop_word", builtin<apply_street_rule>,
                 {{"شارع"}, {"الحسن"}, {"ديال"}, {"التاني"}}, "LOC{0,1}@0.85"},
        RuleCase{"article_form_of_trigger", builtin<apply_street_rule>, {{"الحي"}, {"المحمدي"}},
                 "LOC{0,1}@0.85"},
        RuleCase{"building_word_by_base_form_is_not_a_trigger", builtin<apply_street_rule>,
                 {{"عمارتنا", std::nullopt, "عمارة"}, {"الجديدة"}}, ""},
        RuleCase{"area_word_by_base_form", builtin<apply_street_rule>,
                 {{"زنقتنا", std::nullopt, "زنقة"}, {"الجديدة"}}, "LOC{0,1}@0.85"}),
    case_name<RuleCase>);

INSTANTIATE_TEST_SUITE_P(
    OrgRule, RuleTable,
    ::testing::Values(
        RuleCase{"one_follower", builtin<apply_org_rule>, {{"شركة"}, {"أطلس"}}, "ORG{0,1}@0.85"},
        RuleCase{"two_followers_at_most", builtin<apply_org_rule>,
                 {{"وزارة"}, {"الصحة"}, {"العمومية"}, {"الجديدة"}}, "ORG{0,1,2}@0.85"},
        RuleCase{"at_the_end", builtin<apply_org_rule>, {{"شركة"}}, ""},
        RuleCase{"before_stop_word", builtin<apply_org_rule>, {{"شركة"}, {"ديال"}, {"بابا"}}, ""},
        RuleCase{"before_another_org_word", builtin<apply_org_rule>, {{"شركة"}, {"بنك"}}, ""},
        RuleCase{"before_labelled_token", builtin<apply_org_rule>, {{"شركة"}, {"12", kCard}},
                 "CARDINAL{1}@0.95"},
        RuleCase{"second_follower_stops_at_org_word", builtin<apply_org_rule>,
                 {{"شركة"}, {"أطلس"}, {"بنك"}, {"الشعب"}}, "ORG{0,1}@0.85; ORG{2,3}@0.85"}),
    case_name<RuleCase>);

INSTANTIATE_TEST_SUITE_P(
    FacilityRule, RuleTable,
    ::testing::Values(
        RuleCase{"institution_with_qualifier_is_org", builtin<apply_facility_rule>,
                 {{"مستشفى"}, {"ابن"}, {"الجامعي"}}, "ORG{0,1,2}@0.85"},
        RuleCase{"institution_with_plain_name", builtin<apply_facility_rule>,
                 {{"مستشفى"}, {"الشفاء"}}, "FACILITY{0,1}@0.85"},
        RuleCase{"feminine_qualifier", builtin<apply_facility_rule>, {{"مدرسة"}, {"الوطنية"}},
                 "ORG{0,1}@0.85"},
        RuleCase{"qualifier_by_base_form", builtin<apply_facility_rule>,
                 {{"جامعة"}, {"الوطنيين", std::nullopt, "وطني"}}, "ORG{0,1}@0.85"},
        RuleCase{"institution_by_base_form", builtin<apply_facility_rule>,
                 {{"للمدرسة", std::nullopt, "مدرسة"}, {"الوطنية"}}, "ORG{0,1}@0.85"},
        RuleCase{"place_word_never_upgraded", builtin<apply_facility_rule>, {{"سوق"}, {"الوطني"}},
                 "FACILITY{0,1}@0.85"},
        RuleCase{"lone_after_locative_preposition", builtin<apply_facility_rule>, {{"في"}, {"سوق"}},
                 "FACILITY{1}@0.85"},
        RuleCase{"lone_two_after_locative_preposition", builtin<apply_facility_rule>,
                 {{"في"}, {"هاد"}, {"سوق"}}, ""},
        RuleCase{"lone_after_preposition_with_article", builtin<apply_facility_rule>,
                 {{"فال"}, {"سوق"}}, ""},
        RuleCase{"lone_at_phrase_start", builtin<apply_facility_rule>, {{"سوق"}}, ""},
        RuleCase{"lone_but_affixed", builtin<apply_facility_rule>, {{"السوق", std::nullopt, "سوق"}},
                 "FACILITY{0}@0.85"},
        RuleCase{"lone_before_org_word", builtin<apply_facility_rule>, {{"مسجد"}, {"شركة"}}, ""},
        RuleCase{"facility_word_is_a_follower", builtin<apply_facility_rule>,
                 {{"مستشفى"}, {"صيدلية"}}, "FACILITY{0,1}@0.85"},
        RuleCase{"two_followers_at_most", builtin<apply_facility_rule>,
                 {{"فندق"}, {"النخيل"}, {"الكبير"}, {"الجديد"}}, "FACILITY{0,1,2}@0.85"}),
    case_name<RuleCase>);

INSTANTIATE_TEST_SUITE_P(
    EventRule, RuleTable,
    ::testing::Values(
        RuleCase{"two_followers_at_most", builtin<apply_event_rule>,
                 {{"عيد"}, {"الأضحى"}, {"المبارك"}, {"السعيد"}}, "EVENT{0,1,2}@0.85"},
        RuleCase{"alone", builtin<apply_event_rule>, {{"عيد"}}, ""},
        RuleCase{"before_another_event_word", builtin<apply_event_rule>, {{"عرس"}, {"عيد"}}, ""},
        RuleCase{"org_word_is_a_follower", builtin<apply_event_rule>, {{"حفل"}, {"شركة"}},
                 "EVENT{0,1}@0.85"}),
    case_name<RuleCase>);

INSTANTIATE_TEST_SUITE_P(
    GazetteerRules, RuleTable,
    ::testing::Values(
        RuleCase{"two_first_names", builtin<apply_first_name_rule>, {{"محمد"}, {"أمين"}},
                 "PERSON{0,1}@0.70"},
        RuleCase{"conjunction_separates_persons", builtin<apply_first_name_rule>, {{"محمد"}, {"وأمين"}},
                 "PERSON{0}@0.70; PERSON{1}@0.70"},
        RuleCase{"three_first_names", builtin<apply_first_name_rule>, {{"محمد"}, {"أمين"}, {"يوسف"}},
                 "PERSON{0,1}@0.70; PERSON{2}@0.70"},
        RuleCase{"first_name_with_clitic", builtin<apply_first_name_rule>, {{"لفاطمة"}},
                 "PERSON{0}@0.70"},
        RuleCase{"first_name_by_base_form", builtin<apply_first_name_rule>,
                 {{"خديجتنا", std::nullopt, "خديجة"}}, "PERSON{0}@0.70"},
        RuleCase{"labelled_first_name_untouched", builtin<apply_first_name_rule>,
                 {{"محمد", kCard}, {"أمين"}}, "CARDINAL{0}@0.95; PERSON{1}@0.70"},
        RuleCase{"two_word_place", builtin_place_rule, {{"الدار"}, {"البيضاء"}},
                 "LOC{0,1}@0.70"},
        RuleCase{"three_word_place", builtin_place_rule, {{"الفقيه"}, {"بن"}, {"صالح"}},
                 "LOC{0,1,2}@0.70"},
        RuleCase{"article_put_back", builtin_place_rule, {{"للرباط"}}, "LOC{0}@0.70"},
        RuleCase{"preposition_and_article", builtin_place_rule, {{"بالمغرب"}}, "LOC{0}@0.70"},
        RuleCase{"conjunction_removed", builtin_place_rule, {{"وفاس"}}, "LOC{0}@0.70"},
        RuleCase{"bare_stem_is_no_place", builtin_place_rule, {{"رباط"}}, ""},
        RuleCase{"multiword_place_not_prefix_stripped", builtin_place_rule,
                 {{"والدار"}, {"البيضاء"}}, ""},
        RuleCase{"adjacent_places_are_separate", builtin_place_rule, {{"فاس"}, {"مكناس"}},
                 "LOC{0}@0.70; LOC{1}@0.70"},
        RuleCase{"nationality_after_preposition", builtin<apply_group_rule>, {{"بالمغربي"}},
                 "MISC{0}@0.80"},
        RuleCase{"article_not_put_back", builtin<apply_group_rule>, {{"مغربي"}}, ""},
        RuleCase{"group_words_stay_single", builtin<apply_group_rule>, {{"المغربي"}, {"والعربية"}},
                 "MISC{0}@0.80; MISC{1}@0.80"}),
    case_name<RuleCase>);

TEST(FacilityRule, EveryLocativePrepositionKeepsALoneFacilityWord) {
  for (std::string_view p : kLocativePrepositions) {
    const auto tokens = make_tokens({{std::string(p)}, {"سوق"}});
    EXPECT_EQ(run_stage(tokens, builtin<apply_facility_rule>).entities, "FACILITY{1}@0.85") << p;
  }
}

TEST(SpanCounter, UndoneSpansDoNotUseUpAnId) {
  struct Case {
    Stage stage;
    std::vector<Tok> tokens;
    std::uint32_t counter;
  } cases[] = {
      {builtin<apply_title_rule>, {{"سيدي"}, {"بن"}}, 0},
      {builtin<apply_title_rule>, {{"سيدي"}, {"محمد"}, {"بن"}}, 1},
      {builtin<apply_street_rule>, {{"زنقة"}, {"في"}}, 0},
      {builtin<apply_street_rule>, {{"زنقة"}, {"الورد"}, {"حي"}, {"السلام"}}, 2},
      {builtin<apply_org_rule>, {{"شركة"}, {"بنك"}}, 0},
      {builtin<apply_event_rule>, {{"عيد"}, {"سعيد"}}, 1},
      {builtin<apply_facility_rule>, {{"سوق"}}, 0},
      {builtin<apply_facility_rule>, {{"في"}, {"سوق"}}, 1},
      {builtin<apply_first_name_rule>, {{"محمد"}, {"أمين"}, {"يوسف"}}, 2},
      {builtin_place_rule, {{"الدار"}, {"البيضاء"}}, 1},
      {builtin<apply_group_rule>, {{"المغربي"}, {"العربية"}}, 2},
  };
  for (const Case& c : cases) {
    const auto tokens = make_tokens(c.tokens);
    EXPECT_EQ(run_stage(tokens, c.stage).counter, c.counter) << tokens[0].token;
  }
}

TEST(StreetRule, AddressTriggerKeepsItsSpanId) {
  const auto tokens = make_tokens({{"12", kCard}, {"زنقة", kAddr}, {"الورد"}});
  const StageRun r = run_stage(tokens, builtin<apply_street_rule>);
  EXPECT_EQ(r.candidates[1].span_id, 1u);
  EXPECT_EQ(r.candidates[2].span_id, 1u);
  EXPECT_EQ(r.candidates[1].label, label::kLoc);
  EXPECT_EQ(r.counter, 3u);  // advanced past the semantic ids although no new id was used
}

TEST(SemanticStage, RunsOfEqualTagsShareOneEntity) {
  struct Case {
    std::vector<Tok> tokens;
    std::string expected;
  } cases[] = {
      {{{"3", kMoney}, {"دراهم", kMoney}}, "MONEY{0,1}@0.95"},
      {{{"12", kCard}, {"13", kCard}}, "CARDINAL{0,1}@0.95"},
      {{{"12", kCard}, {"دراهم", kMoney}}, "CARDINAL{0}@0.95; MONEY{1}@0.95"},
      {{{"12", kCard}, {",", Tag::Punct}, {"13", kCard}}, "CARDINAL{0}@0.95; CARDINAL{2}@0.95"},
      {{{"!", Tag::Punct}}, ""},
      {{{"a@b.ma", Tag::Email}, {"http://x.ma", Tag::Url}, {"0612345678", Tag::Phone},
        {"10%", Tag::Percent}, {"10:30", Tag::Time}, {"2020", Tag::Date},
        {"كيلو", Tag::Measure}, {"الأول", Tag::Ordinal}, {"ربع", Tag::Fraction}},
       "EMAIL{0}@0.95; URL{1}@0.95; PHONE{2}@0.95; PERCENT{3}@0.95; TIME{4}@0.95; "
       "DATE{5}@0.95; MEASURE{6}@0.95; ORDINAL{7}@0.95; FRACTION{8}@0.95"},
  };
  for (const Case& c : cases) {
    const auto tokens = make_tokens(c.tokens);
    EXPECT_EQ(describe(recognize_in_tokens(tokens, true).entities), c.expected)
        << tokens[0].token;
  }
}

TEST(BuildEntities, JoinsTextWithOneSpaceAndSpansTheWrittenOffsets) {
  auto tokens = make_tokens({{"في"}, {"الدار"}, {"البيضاء"}});
  tokens[1].char_offset = 3;  // "في  الدار   البيضاء": two and three spaces
  tokens[2].char_offset = 11;
  const NerResult r = recognize_in_tokens(tokens, false);
  ASSERT_EQ(r.entities.size(), 1u);
  const Entity& e = r.entities[0];
  EXPECT_EQ(e.text, "الدار البيضاء");
  EXPECT_EQ(e.entity_type, "LOC");
  EXPECT_EQ(e.start, 3u);
  EXPECT_EQ(e.end, 18u);
  EXPECT_EQ(e.token_indices, (std::vector<std::size_t>{1, 2}));
}

TEST(BuildEntities, SameLabelDifferentSpanStaysApart) {
  const auto tokens = make_tokens({{"a"}, {"b"}, {"c"}});
  std::vector<EntityCandidate> c(3);
  c[0] = {label::kOrg, 0.85, 4};
  c[1] = {label::kOrg, 0.75, 4};
  c[2] = {label::kOrg, 0.75, 5};
  EXPECT_EQ(describe(build_entities(tokens, c)), "ORG{0,1}@0.85; ORG{2}@0.75");
}

// The whole chain of stages, where the order decides.
struct ChainCase {
  const char* name;
  std::vector<Tok> tokens;
  std::string entities;
  std::string tags;
};
void PrintTo(const ChainCase& c, std::ostream* os) { *os << c.name; }
class Chain : public ::testing::TestWithParam<ChainCase> {};

TEST_P(Chain, StagesRunInOrder) {
  const ChainCase& c = GetParam();
  const NerResult r = recognize_in_tokens(make_tokens(c.tokens), false);
  EXPECT_EQ(describe(r.entities), c.entities);
  EXPECT_EQ(describe_tags(r), c.tags);
}

INSTANTIATE_TEST_SUITE_P(
    Pipeline, Chain,
    ::testing::Values(
        ChainCase{"title_before_place", {{"سيدي"}, {"سليمان"}}, "PERSON{0,1}@0.90",
                  "PERSON PERSON"},
        ChainCase{"title_before_first_names", {{"سيدي"}, {"محمد"}, {"بن"}, {"علي"}},
                  "PERSON{0,1,2,3}@0.90", "PERSON PERSON PERSON PERSON"},
        ChainCase{"street_before_first_name",
                  {{"شارع", kAddr}, {"محمد"}, {"الخامس", Tag::Ordinal}},
                  "LOC{0,1}@0.85; ORDINAL{2}@0.95", "LOC LOC ORDINAL"},
        ChainCase{"street_after_street", {{"زنقة", kAddr}, {"رقم", kAddr}, {"5", kCard}},
                  "LOC{1,2}@0.85", "- LOC LOC"},
        ChainCase{"org_before_facility", {{"شركة"}, {"مستشفى"}, {"الشفاء"}},
                  "ORG{0,1,2}@0.85", "ORG ORG ORG"},
        ChainCase{"place_then_first_name", {{"فاس"}, {"سليمان"}},
                  "LOC{0}@0.70; PERSON{1}@0.70", "LOC PERSON"},
        ChainCase{"first_names_then_group_word", {{"سلمى"}, {"المغربية"}, {"و"}, {"المسلم"}},
                  "PERSON{0}@0.70; MISC{3}@0.80", "PERSON - - MISC"},
        ChainCase{"money_beside_person", {{"عمر"}, {"3", kMoney}, {"دراهم", kMoney}},
                  "PERSON{0}@0.70; MONEY{1,2}@0.95", "PERSON MONEY MONEY"},
        ChainCase{"lone_facility_after_preposition", {{"ف"}, {"الصيدلية", std::nullopt, "صيدلية"}},
                  "FACILITY{1}@0.85", "- FACILITY"}),
    case_name<ChainCase>);

TEST(Pipeline, DisablingTriggersLeavesOnlySemanticEntities) {
  const auto tokens =
      make_tokens({{"سيدي"}, {"محمد"}, {"فاس"}, {"3", kMoney}, {"دراهم", kMoney}});
  EXPECT_EQ(describe(recognize_in_tokens(tokens, true).entities), "MONEY{3,4}@0.95");
  EXPECT_EQ(describe(recognize_in_tokens(tokens, false).entities),
            "PERSON{0,1,2}@0.90; MONEY{3,4}@0.95");
}

TEST(Pipeline, NoTokensNoEntities) {
  const NerResult r = recognize_in_tokens({}, false);
  EXPECT_TRUE(r.entities.empty());
  EXPECT_TRUE(r.tokens.empty());
}

TEST(Pipeline, TokensCarryTextAndIndex) {
  auto tokens = make_tokens({{"محمد"}, {"هنا"}});
  tokens[1].index = 7;  // taken from the analysis, not recounted
  const NerResult r = recognize_in_tokens(tokens, false);
  ASSERT_EQ(r.tokens.size(), 2u);
  EXPECT_EQ(r.tokens[0].token, "محمد");
  EXPECT_EQ(r.tokens[1].token, "هنا");
  EXPECT_EQ(r.tokens[1].index, 7u);
  EXPECT_FALSE(r.tokens[1].ner_tag.has_value());
}

TEST(FilterByLabels, KeepsOnlyTheNamedTypes) {
  const auto tokens =
      make_tokens({{"سيدي"}, {"محمد"}, {"ف"}, {"فاس"}, {"3", kMoney}, {"دراهم", kMoney}});
  struct Case {
    std::vector<std::string> labels;
    std::string entities;
    std::string tags;
  } cases[] = {
      {{}, "", "- - - - - -"},
      {{"PERSON"}, "PERSON{0,1}@0.90", "PERSON PERSON - - - -"},
      {{"MONEY", "LOC", "MONEY"}, "LOC{3}@0.70; MONEY{4,5}@0.95", "- - - LOC MONEY MONEY"},
      {{"person", "FOO"}, "", "- - - - - -"},
  };
  for (const Case& c : cases) {
    NerResult r = recognize_in_tokens(tokens, false);
    filter_by_labels(r, c.labels);
    EXPECT_EQ(describe(r.entities), c.entities) << c.labels.size();
    EXPECT_EQ(describe_tags(r), c.tags) << c.labels.size();
  }
}

}  // namespace
}  // namespace kelvora::ner
