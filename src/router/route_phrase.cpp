/*
 * Sends each token through word analysis by itself, then tags the phrase as a whole. A raw phrase
 * is tokenized and joins the token path; tokens and spans differ only in where the text comes
 * from, and both fill the vector through the same helper. Tagging comes last because it reads all
 * the texts together, and it only fills semantic fields still empty.
 */
#include "router/route_phrase.hpp"

#include "common/scratch.hpp"
#include "semantics/tagger.hpp"
#include "tokenizer/tokenizer.hpp"

namespace kelvora {

std::vector<TokenAnalysis> route_phrase(const Lexicon& lex, std::string_view phrase,
                                        const AnalysisConfig& config) {
  return route_tokens(lex, tokenize(phrase), config);
}

namespace {

// Appends, built in place, the analysis of the next token of the phrase, whose text is `text`.
void add_analysis(const Lexicon& lex, std::vector<TokenAnalysis>& result, std::string text,
                  std::size_t char_offset, bool is_punct, const AnalysisConfig& config) {
  // Read before the append, so it equals the new element's position: 0 for the first token.
  const std::size_t index = result.size();
  TokenAnalysis& a = result.emplace_back();
  analyze_owned_word(lex, std::move(text), config.disable_lexicon, config.disable_morphology, a);
  a.index = index;
  a.char_offset = char_offset;
  // Set even with disable_semantic, and before tagging, which leaves a filled field alone.
  if (is_punct) a.semantic = SemanticTag::Punct;
}

}  // namespace

std::vector<TokenAnalysis> route_tokens(const Lexicon& lex, std::vector<Token> tokens,
                                        const AnalysisConfig& config) {
  std::vector<TokenAnalysis> result;
  result.reserve(tokens.size());
  for (Token& token : tokens)
    add_analysis(lex, result, std::move(token.text), token.char_offset, token.is_punct, config);
  tag_analyses(result, config);
  return result;
}

std::vector<TokenAnalysis> route_spans(const Lexicon& lex, std::string_view utf8,
                                       const std::vector<TokenSpan>& spans,
                                       const AnalysisConfig& config) {
  std::vector<TokenAnalysis> result;
  result.reserve(spans.size());
  SpanCutter cutter(utf8);
  for (const TokenSpan& span : spans)
    add_analysis(lex, result, std::string(cutter.cut(span)), span.begin, span.is_punct, config);
  tag_analyses(result, config);
  return result;
}

void tag_analyses(std::vector<TokenAnalysis>& result, const AnalysisConfig& config) {
  if (config.disable_semantic || result.empty()) return;

  // The texts and tags of a phrase of ordinary length stay on the stack.
  const std::size_t n = result.size();
  ScratchArray<std::string_view, kScratchTokens> texts(n);
  ScratchArray<OptionalTag, kScratchTokens> tags(n);
  // These views point into the result's own tokens, so the vector must not grow nor a token change
  // while they are in use.
  for (std::size_t i = 0; i < n; ++i) texts[i] = result[i].token;
  tag_semantics(texts.span(), tags.span());

  for (std::size_t i = 0; i < n; ++i) {
    OptionalTag tag = tags[i];
    if (!tag) continue;
    if (config.disable_temporal && (*tag == SemanticTag::Time || *tag == SemanticTag::Date))
      continue;
    TokenAnalysis& a = result[i];
    // Punctuation keeps its "PUNCT"; a tag only fills an empty semantic field.
    if (a.semantic) continue;
    a.semantic = tag;
    // Zero means word analysis matched nothing: such a token rises to 0.6, while a second-pass
    // match keeps its 0.7.
    if (a.confidence == 0.0) a.confidence = 0.6;
  }
}

}  // namespace kelvora
