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

#include "common/text_classes.hpp"  // is_punct_char

namespace kelvora {

struct Token {
  std::string text;          // never empty
  std::size_t char_offset;   // index of the first code point in the input
  bool is_punct;             // one character of the punctuation set
};

std::vector<Token> tokenize(std::string_view text);

// A token as a run of code points [begin, end) of the text; the same tokens as tokenize().
struct TokenSpan {
  std::size_t begin;
  std::size_t end;
  bool is_punct;
};

// The tokens of a text given as code points, one per code unit, in any of the three widths
// a caller may hold them in (1, 2 or 4 bytes), so that it need not be converted to UTF-8
// first. A 2-byte unit is a code point of its own, never half of a surrogate pair.
std::vector<TokenSpan> token_spans(std::basic_string_view<unsigned char> text);
std::vector<TokenSpan> token_spans(std::u16string_view text);
std::vector<TokenSpan> token_spans(std::u32string_view text);

// The Token records of spans found over the code points of utf8 (decoded the way tokenize()
// decodes it): a caller that already holds the code points tokenizes them there and needs
// only this walk over the bytes, not a second decoding. Equal to tokenize(utf8) for the spans
// of its code points.
std::vector<Token> tokens_of_spans(std::string_view utf8, const std::vector<TokenSpan>& spans);

// The bytes of spans of the code points of utf8 (decoded the way tokenize() decodes it), asked
// for in order: each cut walks on from where the last one ended, so cutting every token of a
// text is one walk over it. What tokens_of_spans uses, for a caller that builds records of its
// own from the texts.
class SpanCutter {
 public:
  explicit SpanCutter(std::string_view utf8) noexcept : utf8_(utf8) {}
  // span must not begin before the end of the previous one.
  std::string_view cut(const TokenSpan& span) noexcept;

 private:
  void advance_to(std::size_t target) noexcept;

  std::string_view utf8_;
  std::size_t cp_ = 0;   // code points before pos_
  std::size_t pos_ = 0;  // byte offset
};

}  // namespace kelvora
