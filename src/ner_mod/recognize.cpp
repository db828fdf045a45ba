// The entry point, apart from the stages so that they can be linked and tested without the
// router.
#include "ner_mod/ner.hpp"
#include "ner_mod/rules.hpp"

namespace kelvora {

NerResult recognize_entities(const Lexicon& lex, std::string_view phrase, const NerConfig& config) {
  std::vector<TokenAnalysis> tokens = route_phrase(lex, phrase, config.analysis);
  return ner::recognize_in_owned_tokens(tokens, config.disable_ner_triggers);
}

NerResult recognize_entities(const Lexicon& lex, std::vector<Token> tokens, const NerConfig& config) {
  std::vector<TokenAnalysis> analyses = route_tokens(lex, std::move(tokens), config.analysis);
  return ner::recognize_in_owned_tokens(analyses, config.disable_ner_triggers);
}

NerResult recognize_entities(const Lexicon& lex, std::string_view utf8,
                             const std::vector<TokenSpan>& spans, const NerConfig& config) {
  std::vector<TokenAnalysis> analyses = route_spans(lex, utf8, spans, config.analysis);
  return ner::recognize_in_owned_tokens(analyses, config.disable_ner_triggers);
}

}  // namespace kelvora
