// The phrase router: one TokenAnalysis per token of a phrase, with punctuation marked "PUNCT"
// and the semantic tags merged in. The common first stage of every phrase analysis.
#pragma once

#include <string_view>
#include <vector>

#include "lexicon/lexicon.hpp"
#include "router/word_analysis.hpp"
#include "tokenizer/tokenizer.hpp"

namespace kelvora {

struct AnalysisConfig {
  bool disable_lexicon = false;
  bool disable_morphology = false;
  bool disable_semantic = false;
  bool disable_temporal = false;
};

std::vector<TokenAnalysis> route_phrase(const Lexicon& lex, std::string_view phrase,
                                        const AnalysisConfig& config);
// The same for a phrase already tokenized: tokens must be tokenize(phrase), in any way made.
std::vector<TokenAnalysis> route_tokens(const Lexicon& lex, std::vector<Token> tokens,
                                        const AnalysisConfig& config);
// The same for the tokens given as spans of the code points of utf8 (token_spans over them):
// each analysis takes its text straight from utf8, with no Token in between.
std::vector<TokenAnalysis> route_spans(const Lexicon& lex, std::string_view utf8,
                                       const std::vector<TokenSpan>& spans,
                                       const AnalysisConfig& config);
// The semantic stage alone, over analyses routed with disable_semantic set: route_tokens
// with config is route_tokens without the semantic stage, then this.
void tag_analyses(std::vector<TokenAnalysis>& analyses, const AnalysisConfig& config);

// The base form used by the entity rules: the matched stem when word analysis stripped or
// folded something, else the token text.
inline std::string_view base_form(const TokenAnalysis& a) noexcept {
  return a.stem ? std::string_view(a.stem->matched_stem) : std::string_view(a.token);
}

}  // namespace kelvora
