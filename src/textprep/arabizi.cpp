#include "textprep/arabizi.hpp"

#include <simdjson.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "common/embedded.hpp"
#include "common/text_classes.hpp"  // is_web_address, looks_like_email
#include "common/utf8.hpp"
#include "textprep/arabic.hpp"
#include "textprep/collapse.hpp"
#include "tokenizer/tokenizer.hpp"

namespace kelvora {

namespace {

constexpr char32_t kShadda = 0x0651;
constexpr char32_t kHamza = 0x0621;
constexpr char32_t kKaf = 0x0643;
constexpr char32_t kSeen = 0x0633;

// One Latin letter or digit standing for one Arabic letter; 0 when there is no such rule.
// p, x, 0, 1, 2 and upper case have no row: x and 2 are handled by the letter rules
// themselves, the rest pass through unchanged.
constexpr char32_t single_letter(char32_t c) noexcept {
  switch (c) {
    case U'3': return 0x0639;  // ain
    case U'4': return 0x0636;  // dad
    case U'5': return 0x062E;  // khah
    case U'6': return 0x0637;  // tah
    case U'7': return 0x062D;  // hah
    case U'8': return 0x0642;  // qaf
    case U'9': return 0x0642;  // qaf
    case U'a': return 0x0627;  // alef
    case U'b': return 0x0628;  // beh
    case U'c': return 0x0643;  // kaf
    case U'd': return 0x062F;  // dal
    case U'e': return 0x064A;  // yeh
    case U'f': return 0x0641;  // feh
    case U'g': return 0x0642;  // qaf
    case U'h': return 0x0647;  // heh
    case U'i': return 0x064A;  // yeh
    case U'j': return 0x062C;  // jeem
    case U'k': return 0x0643;  // kaf
    case U'l': return 0x0644;  // lam
    case U'm': return 0x0645;  // meem
    case U'n': return 0x0646;  // noon
    case U'o': return 0x0648;  // waw
    case U'q': return 0x0642;  // qaf
    case U'r': return 0x0631;  // reh
    case U's': return 0x0633;  // seen
    case U't': return 0x062A;  // teh
    case U'u': return 0x0648;  // waw
    case U'v': return 0x0641;  // feh
    case U'w': return 0x0648;  // waw
    case U'y': return 0x064A;  // yeh
    case U'z': return 0x0632;  // zain
    default: return 0;
  }
}

// Two Latin characters written for one Arabic letter; 0 when the pair is not a digraph.
constexpr char32_t digraph(char32_t a, char32_t b) noexcept {
  switch (a) {
    case U'k': return b == U'h' ? 0x062E : 0;  // khah
    case U's': return b == U'h' ? 0x0634 : 0;  // sheen
    case U'c': return b == U'h' ? 0x0634 : 0;  // sheen
    case U'g': return b == U'h' ? 0x063A : 0;  // ghain
    case U't': return b == U'h' ? 0x062B : 0;  // theh
    case U'd': return b == U'h' ? 0x0630 : 0;  // thal
    case U'a': return b == U'a' ? 0x0627 : 0;  // alef
    case U'i': return b == U'i' ? 0x064A : 0;  // yeh
    case U'e': return b == U'e' ? 0x064A : 0;  // yeh
    case U'u': return b == U'u' ? 0x0648 : 0;  // waw
    case U'o': return (b == U'o' || b == U'u') ? 0x0648 : 0;  // waw
    default: return 0;
  }
}

constexpr bool is_vowel_letter(char32_t c) noexcept {
  return c == U'a' || c == U'e' || c == U'i' || c == U'o' || c == U'u';
}

constexpr bool is_ascii_digits(std::string_view s) noexcept {
  for (char ch : s) {
    if (ch < '0' || ch > '9') return false;
  }
  return true;
}

// Numeric data that the letter rules would corrupt: a clock time (17:30), a phone number
// written with spaces, dashes, brackets or a leading + (06 12 34 56 78, +212612345678), a
// version number (3.5.1), a percentage (50%). Only these characters, and at least one digit.
// Letters mean a word (17h30, 200dh), which is spelled out as usual.
constexpr bool is_numeric_data(std::string_view s) noexcept {
  bool digit = false;
  for (char ch : s) {
    if (ch >= '0' && ch <= '9') {
      digit = true;
      continue;
    }
    switch (ch) {
      case ':': case '.': case '+': case '-': case '(': case ')': case '%': case ' ':
        break;
      default:
        return false;
    }
  }
  return digit;
}

// Exactly one dot with ASCII digits (possibly none) on either side: 3.5, 3., .5.
bool is_dotted_number(std::string_view s) noexcept {
  const auto dot = s.find('.');
  if (dot == std::string_view::npos) return false;
  // A second dot fails the digit test of the part after the first one.
  return is_ascii_digits(s.substr(0, dot)) && is_ascii_digits(s.substr(dot + 1));
}

// Every letter the rules write is an Arabic letter of the Arabic block, which collapses and is
// no white space (the block holds none); the shadda is a mark, which does not collapse. So the
// rules hand their letters to the collapser classified already. The rules have rows for ASCII
// characters only; any other character passes through and is classified as usual.
constexpr bool rules_write_collapsing_letters() {
  const auto letter = [](char32_t cp) { return cp >= 0x0600 && cp <= 0x06FF && collapse::is_collapsible(cp); };
  for (char32_t c = 0; c < 0x80; ++c) {
    if (single_letter(c) != 0 && !letter(single_letter(c))) return false;
    for (char32_t d = 0; d < 0x80; ++d) {
      if (digraph(c, d) != 0 && !letter(digraph(c, d))) return false;
    }
  }
  return letter(kHamza) && letter(kKaf) && letter(kSeen) && !collapse::is_collapsible(kShadda);
}
static_assert(rules_write_collapsing_letters());

// The letter rules over one word's code points, collapsed as collapse_repeats does, appended
// to result. The letters go straight into the collapser, with no buffer in between.
template <class Unit>
void spell_out(std::basic_string_view<Unit> cps, std::string& result) {
  collapse::Collapser<collapse::Utf8Sink> collapser{collapse::Utf8Sink(result)};
  const auto letter = [&collapser](char32_t cp) { collapser.push(cp, true, false); };
  const auto at = [cps](std::size_t i) -> char32_t {
    return static_cast<std::make_unsigned_t<Unit>>(cps[i]);
  };
  const std::size_t n = cps.size();
  std::size_t i = 0;
  while (i < n) {
    const char32_t c = at(i);
    if (i + 1 < n) {
      const char32_t next = at(i + 1);
      // Doubling is tested first, so a doubled consonant never reads as a digraph, while a
      // doubled vowel letter (aa, ee ...) falls through to the digraph table.
      if (c == next && !is_vowel_letter(c) && c != U'2') {
        if (const char32_t doubled = single_letter(c)) {
          letter(doubled);
          collapser.push(kShadda, false, false);
          i += 2;
          continue;
        }
      }
      if (const char32_t pair = digraph(c, next)) {
        letter(pair);
        i += 2;
        continue;
      }
    }
    ++i;
    if (c == U'x') {
      letter(kKaf);
      letter(kSeen);
    } else if (c == U'2') {
      letter(kHamza);
    } else if (const char32_t single = single_letter(c)) {
      letter(single);
    } else {
      collapser.push(c);
    }
  }
  collapser.finish();
}

// An ASCII word is spelled from its bytes; any other is decoded first, into the caller's
// buffer, so that a long text reuses it across its words.
void spell_out(std::string_view word, std::u32string& cps, std::string& result) {
  if (is_ascii(word)) return spell_out(word, result);
  cps.clear();
  std::size_t pos = 0;
  while (pos < word.size()) cps.push_back(decode_one(word, pos));
  spell_out(std::u32string_view(cps), result);
}

std::string_view punct_piece(std::string_view text) noexcept {
  if (text == ",") return "\u060C";
  if (text == ";") return "\u061B";
  if (text == "?") return "\u061F";
  return text;
}

// A piece of exactly one punctuation character sticks to the piece before it.
bool is_single_punct(std::string_view piece) noexcept {
  if (piece.empty() || piece.size() > 4) return false;
  std::size_t pos = 0;
  const char32_t cp = decode_one(piece, pos);
  return pos == piece.size() && is_punct_char(cp);
}

}  // namespace

ArabiziMap parse_arabizi_map(std::string_view json) {
  ArabiziMap map;
  simdjson::dom::parser parser;
  const simdjson::padded_string padded(json);
  simdjson::dom::element root;
  if (parser.parse(padded).get(root) != simdjson::SUCCESS) return map;
  simdjson::dom::object object;
  if (root.get_object().get(object) != simdjson::SUCCESS) return map;
  map.reserve(object.size());
  for (const auto member : object) {
    std::string_view value;
    if (member.value.get_string().get(value) != simdjson::SUCCESS) continue;
    // insert_or_assign: of two members with one key, the later wins.
    map.insert_or_assign(std::string(member.key), std::string(value));
  }
  return map;
}

const ArabiziMap& arabizi_map() {
  // Function-local static: the first caller builds it, concurrent first callers wait.
  static const ArabiziMap map = parse_arabizi_map(embedded::arabizi_json());
  return map;
}

namespace {

void append_word(std::string_view word, const ArabiziMap& table, std::u32string& cps,
                 std::string& result) {
  if (const auto it = table.find(word); it != table.end()) {
    result.append(it->second);
  } else if (is_web_address(word) || looks_like_email(word) || is_ascii_digits(word) ||
             is_numeric_data(word) || is_dotted_number(word)) {
    result.append(word);
  } else {
    spell_out(word, cps, result);
  }
}

}  // namespace

std::string arabizi_word_to_arabic(std::string_view word, const ArabiziMap& table) {
  std::string result;
  result.reserve(word.size() * 2);
  std::u32string cps;
  append_word(word, table, cps, result);
  return result;
}

std::string arabizi_to_arabic(std::string_view text, const ArabiziMap& table) {
  if (text.empty()) return {};

  // ASCII-only lower-casing, byte by byte: bytes A..Z never occur inside a multi-byte UTF-8
  // sequence, so this changes exactly the ASCII capitals and nothing else.
  std::string lowered(text);
  for (char& ch : lowered) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }

  std::string result;
  result.reserve(lowered.size() * 2);
  std::u32string cps;
  bool first = true;
  const auto add_piece = [&](std::string_view word, bool is_punct) {
    const std::size_t space_at = result.size();
    if (!first) result.push_back(' ');
    const std::size_t piece_at = result.size();
    if (is_punct) {
      result.append(punct_piece(word));
    } else {
      append_word(word, table, cps, result);
    }
    // The space goes in first and comes out again for a lone punctuation character, so the
    // piece is written once, straight into the result.
    if (!first && is_single_punct(std::string_view(result).substr(piece_at))) {
      result.erase(space_at, 1);
    }
    first = false;
  };
  if (is_ascii(lowered)) {
    // ASCII text is its own code points: its tokens are cut from it as views.
    const std::string_view bytes = lowered;
    for (const TokenSpan& s : token_spans(std::basic_string_view<unsigned char>(
             reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()))) {
      add_piece(bytes.substr(s.begin, s.end - s.begin), s.is_punct);
    }
  } else {
    for (const Token& token : tokenize(lowered)) add_piece(token.text, token.is_punct);
  }
  return result;
}

std::string arabizi_to_arabic(std::string_view text) {
  // The table is built only once a non-empty text needs it.
  if (text.empty()) return {};
  return arabizi_to_arabic(text, arabizi_map());
}

}  // namespace kelvora
