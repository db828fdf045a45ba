// Tokenizer: the only splitter of text in kelvora.
//
// Splits a UTF-8 text into words, single punctuation characters, and whole-span tokens for
// e-mail addresses, web addresses and Moroccan phone numbers. Decimal numbers (3.5) and clock
// times (10:30) stay one word. Every token is a contiguous, unchanged run of the input; offsets
// count code points. Never fails; linear in the length of the text for any content.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kelvora {

struct Token {
  std::string text;          // never empty
  std::size_t char_offset;   // index of the first code point in the input
  bool is_punct;             // one character of the punctuation set
};

std::vector<Token> tokenize(std::string_view text);

// The 23 punctuation characters that stand as tokens of their own.
bool is_punct_char(char32_t cp) noexcept;

}  // namespace kelvora
