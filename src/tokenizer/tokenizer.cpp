#include "tokenizer/tokenizer.hpp"

#include <string_view>

#include "common/unicode_props.hpp"
#include "common/utf8.hpp"

namespace kelvora {

namespace {

constexpr bool is_separator(char32_t cp) noexcept {
  return cp == U' ' || cp == U'\t' || cp == U'\n' || cp == U'\r';
}

// The tail stripped from the end of a web address.
constexpr bool is_url_tail(char32_t cp) noexcept {
  switch (cp) {
    case U'!': case U',': case U'.': case U':': case U';': case U'?':
    case 0x060C: case 0x061B: case 0x061F:
      return true;
    default:
      return false;
  }
}

inline bool is_letter(char32_t cp) noexcept { return is_ascii_letter(cp) || is_alphabetic(cp); }

// The most digits a phone number may hold; a scan that has seen more can stop.
constexpr std::size_t kMaxPhoneDigits = 13;

// Works on code points stored one per unit of type Unit; at(i) widens the unit.
template <class Unit>
class Tokenizer {
 public:
  explicit Tokenizer(std::basic_string_view<Unit> text) : c_(text.data()), n_(text.size()) {}

  std::vector<TokenSpan> run() {
    std::vector<TokenSpan> out;
    // A token needs at least one code point. Short words and punctuation glued to them are
    // common in chat text: a sixth of the length fell short for about half of the short
    // phrases and tweets measured, and each shortfall cost a second allocation and a copy.
    // A quarter of the length plus two covered all but about one in a hundred of them.
    out.reserve(n_ / 4 + 2);
    std::size_t word_start = 0;
    bool in_word = false;
    std::size_t i = 0;
    while (i < n_) {
      if (!in_word) {
        if (std::size_t end = match_span(i); end != 0) {
          out.push_back(TokenSpan{i, end, false});
          i = end;
          continue;
        }
      }
      const char32_t cp = at(i);
      if (is_separator(cp)) {
        if (in_word) out.push_back(TokenSpan{word_start, i, false});
        in_word = false;
      } else if ((cp == U'.' && is_decimal_point(i)) || (cp == U':' && is_clock_colon(i))) {
        start_word(in_word, word_start, i);
      } else if (is_punct_char(cp)) {
        if (in_word) out.push_back(TokenSpan{word_start, i, false});
        in_word = false;
        out.push_back(TokenSpan{i, i + 1, true});
      } else {
        start_word(in_word, word_start, i);
      }
      ++i;
    }
    if (in_word) out.push_back(TokenSpan{word_start, n_, false});
    return out;
  }

 private:
  static void start_word(bool& in_word, std::size_t& word_start, std::size_t i) {
    if (!in_word) {
      in_word = true;
      word_start = i;
    }
  }

  char32_t at(std::size_t i) const noexcept { return static_cast<char32_t>(c_[i]); }

  bool is_decimal_point(std::size_t i) const noexcept {
    return i > 0 && i + 1 < n_ && is_digit(at(i - 1)) && is_digit(at(i + 1));
  }

  // 1 or 2 digits on each side of the colon, not glued to further alphanumerics.
  bool is_clock_colon(std::size_t i) const noexcept {
    if (i == 0 || i + 1 >= n_ || !is_digit(at(i - 1)) || !is_digit(at(i + 1))) return false;
    std::size_t before = 1;
    while (before < 3 && i >= before + 1 && is_digit(at(i - before - 1))) ++before;
    if (before > 2) return false;
    std::size_t after = 1;
    while (after < 3 && i + after + 1 < n_ && is_digit(at(i + after + 1))) ++after;
    if (after > 2) return false;
    const std::size_t first = i - before;
    const std::size_t past = i + after + 1;
    if (first > 0 && is_alphanumeric(at(first - 1))) return false;
    if (past < n_ && is_alphanumeric(at(past))) return false;
    return true;
  }

  // The end of the span recognised at i, or 0 when none is (a span is never empty).
  std::size_t match_span(std::size_t i) noexcept {
    if (std::size_t e = match_email(i)) return e;
    if (std::size_t e = match_web(i)) return e;
    return match_phone(i);
  }

  // The recognisers below find where an e-mail or web address ends in running text. They are
  // not the whole-token tests of common/text_classes.hpp (is_web_address, looks_like_email),
  // and cannot be: those look at a token the tokenizer has already cut.
  std::size_t match_email(std::size_t i) noexcept {
    if (at(i) == U'@') return 0;  // nothing before the "@"
    // No "@" ahead, no address: most texts have none, and then no word is scanned for one.
    // The tokens are asked in order, so the search for the next "@" moves forward only.
    if (!at_searched_ || next_at_ < i) {
      next_at_ = i;
      while (next_at_ < n_ && at(next_at_) != U'@') ++next_at_;
      at_searched_ = true;
    }
    if (next_at_ == n_) return 0;
    std::size_t j = i;
    while (true) {
      if (j >= n_) return 0;
      const char32_t cp = at(j);
      if (cp == U'@') break;
      if (is_white_space(cp) || is_punct_char(cp)) return 0;
      ++j;
    }
    if (j == i || j + 1 >= n_) return 0;
    std::size_t at_signs = 1;
    std::size_t k = j + 1;
    while (true) {
      if (k >= n_) return 0;
      const char32_t cp = at(k);
      if (cp == U'.') break;
      if (is_white_space(cp) || is_punct_char(cp)) return 0;
      if (cp == U'@') ++at_signs;
      ++k;
    }
    if (k + 1 >= n_ || !is_letter(at(k + 1))) return 0;
    std::size_t e = k + 1;
    while (e < n_) {
      const char32_t cp = at(e);
      if (is_alphanumeric(cp)) {
        ++e;
      } else if (cp == U'.' && e + 1 < n_ && is_letter(at(e + 1))) {
        e += 2;
      } else {
        break;
      }
    }
    // Only the stretch between "@" and the first dot can hold another "@" or white space;
    // the domain part takes alphanumerics and ".letter" pairs alone.
    return at_signs == 1 ? e : 0;
  }

  bool has_prefix(std::size_t i, std::u32string_view prefix) const noexcept {
    if (i + prefix.size() > n_) return false;
    for (std::size_t k = 0; k < prefix.size(); ++k) {
      if (at(i + k) != prefix[k]) return false;
    }
    return true;
  }

  // Everything up to the first white space, less a tail of sentence punctuation.
  std::size_t web_span_end(std::size_t i) const noexcept {
    std::size_t e = i;
    while (e < n_ && !is_white_space(at(e))) ++e;
    while (e > i && is_url_tail(at(e - 1))) --e;
    return e;
  }

  std::size_t match_web(std::size_t i) const noexcept {
    if (at(i) != U'h' && at(i) != U'w') return 0;
    if (has_prefix(i, U"http://") || has_prefix(i, U"https://")) {
      const std::size_t e = web_span_end(i);
      return e > i ? e : 0;
    }
    if (!has_prefix(i, U"www.")) return 0;
    // The dot test comes first: it stops at the first white space or punctuation, so a text
    // of many "www." starts that fail it costs no scan to the next white space each.
    bool dot = false;
    for (std::size_t k = i + 4; k < n_; ++k) {
      const char32_t cp = at(k);
      if (cp == U'.') {
        dot = true;
        break;
      }
      if (is_white_space(cp) || is_punct_char(cp)) break;
    }
    if (!dot) return 0;
    const std::size_t e = web_span_end(i);
    return e - i >= 5 ? e : 0;
  }

  std::size_t match_phone(std::size_t i) const noexcept {
    if (at(i) == U'0') {
      // a leading zero is the number's first digit
    } else if (at(i) == U'+' && i + 1 < n_ && is_ascii_digit(at(i + 1))) {
      // "+" then digits
    } else {
      return 0;
    }
    char first_digits[3] = {0, 0, 0};
    std::size_t digits = 0;
    auto take = [&](char32_t cp) {
      if (digits < 3) first_digits[digits] = static_cast<char>(cp);
      ++digits;
    };
    if (at(i) == U'0') take(U'0');
    std::size_t e = i + 1;
    while (e < n_) {
      const char32_t cp = at(e);
      if (is_ascii_digit(cp)) {
        take(cp);
        // Trimming at the end removes only spaces and dashes, never digits, so once the
        // run holds too many digits the number cannot match.
        if (digits > kMaxPhoneDigits) return 0;
      } else if (cp != U' ' && cp != U'(' && cp != U')' && cp != U'-') {
        break;
      }
      ++e;
    }
    while (e > i + 1 && (at(e - 1) == U' ' || at(e - 1) == U'-')) --e;
    if (digits < 9) return 0;
    const std::string_view lead(first_digits, 3);
    const bool mobile = lead[0] == '0' && (lead[1] == '5' || lead[1] == '6' || lead[1] == '7');
    const bool country = lead == "212";
    return (mobile || country) ? e : 0;
  }

  const Unit* c_;
  std::size_t n_;
  // The first "@" at or after the position match_email last searched from (n_ when none).
  std::size_t next_at_ = 0;
  bool at_searched_ = false;
};

}  // namespace

std::vector<TokenSpan> token_spans(std::basic_string_view<unsigned char> text) {
  return Tokenizer<unsigned char>(text).run();
}
std::vector<TokenSpan> token_spans(std::u16string_view text) {
  return Tokenizer<char16_t>(text).run();
}
std::vector<TokenSpan> token_spans(std::u32string_view text) {
  return Tokenizer<char32_t>(text).run();
}

void SpanCutter::advance_to(std::size_t target) noexcept {
  while (cp_ < target && pos_ < utf8_.size()) {
    const auto b = static_cast<unsigned char>(utf8_[pos_]);
    if (b < 0x80) {
      ++pos_;
    } else if (b >= 0xC2 && b < 0xE0 && pos_ + 1 < utf8_.size() &&
               (static_cast<unsigned char>(utf8_[pos_ + 1]) & 0xC0) == 0x80) {
      pos_ += 2;  // a well-formed two-byte letter (Arabic, Latin-1) without the decoder
    } else {
      decode_one(utf8_, pos_);
    }
    ++cp_;
  }
}

std::string_view SpanCutter::cut(const TokenSpan& span) noexcept {
  advance_to(span.begin);
  const std::size_t start = pos_;
  advance_to(span.end);
  return utf8_.substr(start, pos_ - start);
}

std::vector<Token> tokens_of_spans(std::string_view utf8, const std::vector<TokenSpan>& spans) {
  std::vector<Token> out;
  out.reserve(spans.size());
  SpanCutter cutter(utf8);
  for (const TokenSpan& s : spans) out.push_back(Token{std::string(cutter.cut(s)), s.begin, s.is_punct});
  return out;
}

std::vector<Token> tokenize(std::string_view text) {
  if (is_ascii(text)) {
    // ASCII text is its own code points: its bytes are tokenized in place, with no decoding.
    const std::vector<TokenSpan> spans = token_spans(std::basic_string_view<unsigned char>(
        reinterpret_cast<const unsigned char*>(text.data()), text.size()));
    std::vector<Token> out;
    out.reserve(spans.size());
    for (const TokenSpan& s : spans) {
      out.push_back(Token{std::string(text.substr(s.begin, s.end - s.begin)), s.begin, s.is_punct});
    }
    return out;
  }
  const DecodedText decoded = decode_with_offsets(text);
  const std::vector<TokenSpan> spans = token_spans(std::u32string_view(decoded.cps));
  std::vector<Token> out;
  out.reserve(spans.size());
  for (const TokenSpan& s : spans) {
    out.push_back(Token{std::string(decoded.slice(s.begin, s.end)), s.begin, s.is_punct});
  }
  return out;
}

}  // namespace kelvora
