// Word analysis: the lexicon senses of one word, found exactly or after folding a final
// taa marbuta and stripping one clitic prefix and/or one suffix, in a fixed candidate order.
// Works on the bytes it receives (no normalization); never fails; allocates no string per
// candidate that is not a hit.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "lexicon/lexicon.hpp"
#include "semantics/semantic_tag.hpp"

namespace kelvora {

struct StemMatch {
  std::string matched_stem;                     // the lexicon key that matched
  std::optional<std::string_view> stripped_prefix;  // points into the static affix tables
  std::optional<std::string_view> stripped_suffix;
  bool normalized = false;  // matched through the taa-marbuta fold alone
};

struct TokenAnalysis {
  std::string token;
  std::size_t index = 0;
  std::size_t char_offset = 0;
  std::span<const Entry> entries;  // view into the (immutable) lexicon that was searched
  std::optional<StemMatch> stem;
  OptionalTag semantic;
  double confidence = 0.0;
};

TokenAnalysis analyze_word(const Lexicon& lex, std::string_view word, bool disable_lexicon,
                           bool disable_morphology);
// The same analysis without the token text, for a caller that keeps the text itself.
TokenAnalysis analyze_senses(const Lexicon& lex, std::string_view word, bool disable_lexicon,
                             bool disable_morphology);
// The same analysis, keeping the caller's string as the token text instead of a copy.
TokenAnalysis analyze_owned_word(const Lexicon& lex, std::string&& word, bool disable_lexicon,
                                 bool disable_morphology);
// The same, written into out, a default-constructed TokenAnalysis (one already in the
// caller's list, so that it is never moved).
void analyze_owned_word(const Lexicon& lex, std::string&& word, bool disable_lexicon,
                        bool disable_morphology, TokenAnalysis& out);

}  // namespace kelvora
