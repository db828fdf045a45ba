/*
 * Runs the entity pipeline over analysed tokens and trims its result by label. Each token has one
 * candidate slot at the same index; semantic tags fill slots first, equal neighbours are merged,
 * and the optional rule stages follow. One counter runs through the labelling stages, so separate
 * spans get separate ids. Runs of slots that share label and id then become entities, and the
 * labels are copied to the tagged token list.
 */
#include "ner_mod/ner.hpp"

#include <algorithm>
#include <bitset>

#include "common/scratch.hpp"
#include "common/utf8.hpp"
#include "ner_mod/rules.hpp"

namespace kelvora {

namespace ner {

std::optional<std::string_view> semantic_entity_label(SemanticTag tag) noexcept {
  switch (tag) {
    case SemanticTag::Punct: return std::nullopt;
    case SemanticTag::Email: return label::kEmail;
    case SemanticTag::Url: return label::kUrl;
    case SemanticTag::Phone: return label::kPhone;
    case SemanticTag::Percent: return label::kPercent;
    case SemanticTag::Decimal: return label::kDecimal;
    case SemanticTag::Cardinal: return label::kCardinal;
    case SemanticTag::Date: return label::kDate;
    case SemanticTag::Time: return label::kTime;
    case SemanticTag::Money: return label::kMoney;
    case SemanticTag::Measure: return label::kMeasure;
    case SemanticTag::Address: return label::kAddress;
    case SemanticTag::Ordinal: return label::kOrdinal;
    case SemanticTag::Fraction: return label::kFraction;
  }
  return std::nullopt;
}

// Writes without asking whether a slot is taken, so it has to run before the rules. Tokens with no
// tag, or with the punctuation tag, use up no id.
void apply_semantic_stage(Tokens tokens, Candidates candidates, std::uint32_t& counter) {
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (!tokens[i].semantic) continue;
    const auto lbl = semantic_entity_label(*tokens[i].semantic);
    if (!lbl) continue;
    candidates[i].label = lbl;
    candidates[i].confidence = 0.95;
    candidates[i].span_id = counter++;
  }
}

// Each token takes the id of its left neighbour, which has already been rewritten, so three dates
// with ids 3, 4, 5 all end up with 3; the counter is not wound back. This must come before the
// rule stages, or two persons the first-name rule kept apart would be joined.
void merge_semantic_spans(Candidates candidates) noexcept {
  for (std::size_t k = 1; k < candidates.size(); ++k) {
    if (candidates[k - 1].labelled() && candidates[k].label == candidates[k - 1].label) {
      candidates[k].span_id = candidates[k - 1].span_id;
    }
  }
}

void apply_rule_stages(Tokens tokens, Candidates candidates, std::uint32_t& counter) {
  // Facts are worked out once and shared by the rules below; the span only views this array, which
  // therefore has to outlive every call.
  ScratchArray<std::uint32_t, kScratchTokens> fact_array(tokens.size());
  token_facts(rule_words(), tokens, fact_array.span());
  const Facts facts = fact_array.span();
  // Earlier stages win: later ones mostly label only tokens that are still free.
  apply_title_rule(tokens, facts, candidates, counter);
  apply_street_rule(tokens, facts, candidates, counter);
  apply_org_rule(tokens, facts, candidates, counter);
  apply_facility_rule(tokens, facts, candidates, counter);
  apply_event_rule(tokens, facts, candidates, counter);
  apply_first_name_rule(tokens, facts, candidates, counter);
  // Runs after the first-name rule and skips labelled tokens, so a word that is both a first name
  // and a place stays a person.
  apply_place_rule(name_gazetteer(), tokens, facts, candidates, counter);
  apply_group_rule(tokens, facts, candidates, counter);
}

std::vector<Entity> build_entities(Tokens tokens, std::span<const EntityCandidate> candidates) {
  std::vector<Entity> entities;
  const std::size_t n = std::min(tokens.size(), candidates.size());
  std::size_t i = 0;
  while (i < n) {
    const EntityCandidate& head = candidates[i];
    if (!head.labelled()) {
      ++i;
      continue;
    }
    std::size_t j = i;
    // Both must match: two adjacent places with ids 4 and 5 carry the same label but remain two
    // entities.
    while (j + 1 < n && candidates[j + 1].label == head.label &&
           candidates[j + 1].span_id == head.span_id) {
      ++j;
    }
    Entity e;
    e.entity_type = *head.label;
    e.start = tokens[i].char_offset;
    // The end is exclusive and counted in code points, not bytes: a last token of six Arabic
    // letters at offset 10 takes 12 bytes and ends at 16.
    e.end = tokens[j].char_offset + count_code_points(tokens[j].token);
    e.token_indices.reserve(j - i + 1);
    // Starts with the number of joining spaces: tokens of 4, 6 and 2 bytes need 2 + 12 = 14.
    std::size_t text_size = j - i;
    for (std::size_t k = i; k <= j; ++k) text_size += tokens[k].token.size();
    e.text.reserve(text_size);
    for (std::size_t k = i; k <= j; ++k) {
      if (k > i) e.text += ' ';
      e.text += tokens[k].token;
      e.token_indices.push_back(k);
      // The entity takes the highest confidence among its tokens.
      e.confidence = std::max(e.confidence, candidates[k].confidence);
    }
    entities.push_back(std::move(e));
    i = j + 1;
  }
  return entities;
}

namespace {

// The pipeline after routing; text_of(i) gives the text of token i for its NerToken, once
// the entities, which read every text, are built.
template <class TextOf>
NerResult recognize(Tokens tokens, bool disable_ner_triggers, TextOf text_of) {
  ScratchArray<EntityCandidate, kScratchTokens> candidate_array(tokens.size());
  const Candidates candidates = candidate_array.span();
  std::uint32_t counter = 0;
  apply_semantic_stage(tokens, candidates, counter);
  merge_semantic_spans(candidates);
  // Without this step the first-name, place and group rules are skipped as well, leaving only
  // entities from semantic tags.
  if (!disable_ner_triggers) apply_rule_stages(tokens, candidates, counter);

  NerResult result;
  result.entities = build_entities(tokens, candidates);
  result.tokens.reserve(tokens.size());
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    result.tokens.push_back(
        NerToken{text_of(i), tokens[i].index, candidates[i].label, tokens[i].char_offset});
  }
  return result;
}

}  // namespace

NerResult recognize_in_tokens(Tokens tokens, bool disable_ner_triggers) {
  return recognize(tokens, disable_ner_triggers,
                   [tokens](std::size_t i) { return tokens[i].token; });
}

NerResult recognize_in_owned_tokens(std::vector<TokenAnalysis>& tokens, bool disable_ner_triggers) {
  // The pipeline sees the tokens through a const span and could not move from them, so the move
  // goes through this reference to the caller's vector.
  return recognize(tokens, disable_ner_triggers,
                   [&tokens](std::size_t i) { return std::move(tokens[i].token); });
}

}  // namespace ner

// With no labels given, every entity is removed and every tag cleared.
void filter_by_labels(NerResult& result, std::span<const std::string> labels) {
  // The kept types as a bit per known entity type, so the filter costs one pass over the
  // labels and one over the result, however long either is.
  constexpr std::size_t kTypes = std::size(ner::kEntityTypes);
  std::bitset<kTypes> kept;
  for (const std::string& l : labels) {
    const auto* it = std::find(std::begin(ner::kEntityTypes), std::end(ner::kEntityTypes), l);
    // A requested label outside the table sets no bit here.
    if (it != std::end(ner::kEntityTypes)) kept.set(it - std::begin(ner::kEntityTypes));
  }
  const auto keeps = [&](std::string_view type) {
    const auto* it = std::find(std::begin(ner::kEntityTypes), std::end(ner::kEntityTypes), type);
    if (it != std::end(ner::kEntityTypes)) return kept.test(it - std::begin(ner::kEntityTypes));
    // Reached only for a type the table does not list, which is compared with the requested labels
    // directly.
    return std::find(labels.begin(), labels.end(), type) != labels.end();
  };
  std::erase_if(result.entities, [&](const Entity& e) { return !keeps(e.entity_type); });
  for (NerToken& t : result.tokens) {
    // Only the tag goes; the token stays, so the token indices held by the remaining entities
    // still point at the right places.
    if (t.ner_tag && !keeps(*t.ner_tag)) t.ner_tag.reset();
  }
}

}  // namespace kelvora
