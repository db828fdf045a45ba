// Code-switch detection: the language of every token, spans of equal labels, percentages.
// Latin-script and mixed phrases are also analysed through their Arabizi transliteration and
// the analysis with the better lexicon coverage is kept. Never fails.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lexicon/lexicon.hpp"
#include "tokenizer/tokenizer.hpp"

namespace kelvora {

struct CodeSwitchToken {
  std::string token;
  std::size_t index = 0;
  std::string_view lang;  // a static label or a lang string owned by the lexicon
  std::optional<std::string_view> latin;  // owned by the lexicon
  double confidence = 0.0;
  std::size_t char_offset = 0;  // in the text that was analysed (see tokens_of_phrase)
};

struct CodeSwitchSpan {
  std::string text;
  std::string_view lang;
  std::size_t start = 0;
  std::size_t end = 0;
};

// Label order of the statistics: "darija", "fr", "en", "es", "num", "punct", "other", "unknown".
inline constexpr std::array<std::string_view, 8> kStatLabels = {
    "darija", "fr", "en", "es", "num", "punct", "other", "unknown"};

// The index of a label in kStatLabels, kStatLabels.size() for any other text. The labels
// differ in length or in their first two letters, which is all it looks at before the one
// comparison that decides.
constexpr std::size_t stat_label_slot(std::string_view lang) noexcept {
  std::size_t k = 0;
  switch (lang.size()) {
    case 2:
      k = lang[0] == 'f' ? 1 : lang[1] == 'n' ? 2 : 3;  // fr, en, es
      break;
    case 3:
      k = 4;  // num
      break;
    case 5:
      k = lang[0] == 'p' ? 5 : 6;  // punct, other
      break;
    case 6:
      k = 0;  // darija
      break;
    case 7:
      k = 7;  // unknown
      break;
    default:
      return kStatLabels.size();
  }
  return lang == kStatLabels[k] ? k : kStatLabels.size();
}
static_assert([] {
  for (std::size_t k = 0; k < kStatLabels.size(); ++k) {
    if (stat_label_slot(kStatLabels[k]) != k) return false;
  }
  return stat_label_slot("") == kStatLabels.size() && stat_label_slot("de") == kStatLabels.size();
}(), "stat_label_slot finds every label in its slot and no other text");

struct CodeSwitchResult {
  std::vector<CodeSwitchSpan> spans;
  std::vector<CodeSwitchToken> tokens;
  std::array<double, 8> stats{};  // percentages in kStatLabels order
  // True when the tokens are those of the phrase itself, false when they come from its
  // Arabizi transliteration: only then is every token text the phrase's own code points at
  // its char_offset.
  bool tokens_of_phrase = true;
};

CodeSwitchResult detect_code_switch(const Lexicon& lex, std::string_view phrase);
// The same with the phrase's tokens already made (equal to tokenize(phrase)).
CodeSwitchResult detect_code_switch(const Lexicon& lex, std::string_view phrase,
                                    std::vector<Token> tokens);
// The same with the phrase's tokens given as spans of its code points (token_spans over them).
CodeSwitchResult detect_code_switch(const Lexicon& lex, std::string_view phrase,
                                    const std::vector<TokenSpan>& spans);

}  // namespace kelvora
