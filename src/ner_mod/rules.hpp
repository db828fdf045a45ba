// The stages of the entity pipeline, callable on any list of token analyses (the pipeline
// feeds them the router's output; tests feed them hand-made lists).
//
// Every stage has the same shape: the tokens (read-only), one candidate per token (mutable)
// and the span-id counter (mutable). A stage that creates a span gives it the counter's value
// and advances the counter once the span survives; a span undone does not use up an id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "ner_mod/gazetteer.hpp"
#include "ner_mod/ner.hpp"
#include "ner_mod/rule_words.hpp"
#include "router/word_analysis.hpp"
#include "semantics/semantic_tag.hpp"

namespace kelvora::ner {

// Entity labels. Candidates and entities hold views of these, never copies.
namespace label {
inline constexpr std::string_view kPerson = "PERSON";
inline constexpr std::string_view kLoc = "LOC";
inline constexpr std::string_view kOrg = "ORG";
inline constexpr std::string_view kFacility = "FACILITY";
inline constexpr std::string_view kEvent = "EVENT";
inline constexpr std::string_view kMisc = "MISC";
inline constexpr std::string_view kUrl = "URL";
inline constexpr std::string_view kTime = "TIME";
inline constexpr std::string_view kDate = "DATE";
inline constexpr std::string_view kMoney = "MONEY";
inline constexpr std::string_view kPhone = "PHONE";
inline constexpr std::string_view kEmail = "EMAIL";
inline constexpr std::string_view kMeasure = "MEASURE";
inline constexpr std::string_view kDecimal = "DECIMAL";
inline constexpr std::string_view kOrdinal = "ORDINAL";
inline constexpr std::string_view kPercent = "PERCENT";
inline constexpr std::string_view kAddress = "ADDRESS";
inline constexpr std::string_view kCardinal = "CARDINAL";
inline constexpr std::string_view kFraction = "FRACTION";
}  // namespace label

// Every type an entity can have: the six rule types, then the thirteen semantic ones.
inline constexpr std::string_view kEntityTypes[] = {
    label::kPerson,  label::kLoc,     label::kOrg,      label::kFacility, label::kEvent,
    label::kMisc,    label::kUrl,     label::kTime,     label::kDate,     label::kMoney,
    label::kPhone,   label::kEmail,   label::kMeasure,  label::kDecimal,  label::kOrdinal,
    label::kPercent, label::kAddress, label::kCardinal, label::kFraction};

inline constexpr std::uint32_t kNoSpan = std::numeric_limits<std::uint32_t>::max();

struct EntityCandidate {
  std::optional<std::string_view> label;
  double confidence = 0.0;
  std::uint32_t span_id = kNoSpan;

  bool labelled() const noexcept { return label.has_value(); }
  void reset() noexcept { *this = EntityCandidate{}; }
  void set(std::string_view lbl, double conf, std::uint32_t span) noexcept {
    label = lbl;
    confidence = conf;
    span_id = span;
  }
};

using Tokens = std::span<const TokenAnalysis>;
using Candidates = std::span<EntityCandidate>;

// The entity label a semantic tag turns into; none for "PUNCT".
std::optional<std::string_view> semantic_entity_label(SemanticTag tag) noexcept;

// Each token with one of the thirteen entity-worthy tags becomes a one-token span (0.95).
void apply_semantic_stage(Tokens tokens, Candidates candidates, std::uint32_t& counter);
// Neighbours with the same semantic label join the span of the first of their run.
void merge_semantic_spans(Candidates candidates) noexcept;

// The trigger-word and gazetteer rules. Each takes the tokens' facts (rule_words.hpp, one
// entry per token), worked out once for all the rules of a phrase.
void apply_title_rule(Tokens tokens, Facts facts, Candidates candidates, std::uint32_t& counter);
void apply_street_rule(Tokens tokens, Facts facts, Candidates candidates, std::uint32_t& counter);
void apply_org_rule(Tokens tokens, Facts facts, Candidates candidates, std::uint32_t& counter);
void apply_facility_rule(Tokens tokens, Facts facts, Candidates candidates,
                         std::uint32_t& counter);
void apply_event_rule(Tokens tokens, Facts facts, Candidates candidates, std::uint32_t& counter);
void apply_first_name_rule(Tokens tokens, Facts facts, Candidates candidates,
                           std::uint32_t& counter);
// The gazetteer gives the places of several words; the facts, those of one.
void apply_place_rule(const NameGazetteer& g, Tokens tokens, Facts facts, Candidates candidates,
                      std::uint32_t& counter);
void apply_group_rule(Tokens tokens, Facts facts, Candidates candidates, std::uint32_t& counter);

// The eight rule stages in their fixed order, on the built-in tables and gazetteers.
void apply_rule_stages(Tokens tokens, Candidates candidates, std::uint32_t& counter);

// Runs of tokens with the same label and span id, as entities in token order.
std::vector<Entity> build_entities(Tokens tokens, std::span<const EntityCandidate> candidates);

// The whole pipeline after routing: semantic stage, merge, the rule stages (unless
// disable_ner_triggers), entities and the tagged token list.
NerResult recognize_in_tokens(Tokens tokens, bool disable_ner_triggers);
// The same over analyses the caller gives up: their token texts move into the result's
// tokens instead of being copied, and are left empty.
NerResult recognize_in_owned_tokens(std::vector<TokenAnalysis>& tokens, bool disable_ner_triggers);

}  // namespace kelvora::ner
