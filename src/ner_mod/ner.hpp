// The entity pipeline: persons, places, organisations, facilities, events, group words and
// thirteen numeric/temporal tag types, found from semantic tags, trigger words and
// gazetteers. Every token carries at most one label, so entities never overlap. Never fails.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lexicon/lexicon.hpp"
#include "router/route_phrase.hpp"

namespace kelvora {

struct Entity {
  std::string text;              // token texts joined with one space
  std::string_view entity_type;  // static label
  std::size_t start = 0;
  std::size_t end = 0;
  std::vector<std::size_t> token_indices;
  double confidence = 0.0;
};

struct NerToken {
  std::string token;
  std::size_t index = 0;
  std::optional<std::string_view> ner_tag;  // static label
  std::size_t char_offset = 0;              // where token starts in the phrase
};

struct NerResult {
  std::vector<Entity> entities;
  std::vector<NerToken> tokens;
};

// The switches of an entity search: those of the analysis it reads, and its own.
struct NerConfig {
  AnalysisConfig analysis;
  bool disable_ner_triggers = false;  // no title, street, organisation ... rules
};

NerResult recognize_entities(const Lexicon& lex, std::string_view phrase, const NerConfig& config);
// The same for a phrase already tokenized (tokens equal to tokenize(phrase)).
NerResult recognize_entities(const Lexicon& lex, std::vector<Token> tokens, const NerConfig& config);
// The same for the tokens given as spans of the code points of utf8 (see route_spans).
NerResult recognize_entities(const Lexicon& lex, std::string_view utf8,
                             const std::vector<TokenSpan>& spans, const NerConfig& config);

// Keeps only the entities whose type is one of labels, and clears every token tag that is
// not among them.
void filter_by_labels(NerResult& result, std::span<const std::string> labels);

}  // namespace kelvora
