// classify_token: the tag a token earns on its own, before any context rule.
//
// classify_token allocates nothing. One decoding pass gathers the facts most tests need (how
// many code points, whether all are digits or punctuation, how many of each separator); the
// tests that need more (year ranges, clock times, decades, glued day parts) only look further
// when the profile says they can hold.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "common/affix.hpp"  // kArticle
#include "common/text_classes.hpp"
#include "common/unicode_props.hpp"
#include "common/utf8.hpp"
#include "semantics/semantic_vocab.hpp"
#include "semantics/tagger.hpp"
#include "semantics/token_patterns.hpp"

namespace kelvora {

namespace {

constexpr char32_t kArabicDecimalSeparator = 0x066B;
constexpr std::string_view kArabicPercentUtf8 = "\u066A";

// decode_one with the one- and two-byte forms (Latin and Arabic letters, all the digits)
// decoded in line, since every test walks the token code point by code point.
inline char32_t next_cp(std::string_view s, std::size_t& pos) noexcept {
  const auto b0 = static_cast<unsigned char>(s[pos]);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  if (b0 >= 0xC2 && b0 < 0xE0 && pos + 1 < s.size()) {
    const auto b1 = static_cast<unsigned char>(s[pos + 1]);
    if ((b1 & 0xC0) == 0x80) {
      pos += 2;
      return (char32_t(b0 & 0x1F) << 6) | (b1 & 0x3F);
    }
  }
  return decode_one(s, pos);
}

// Value of a digit (ASCII or Arabic-Indic), or -1.
constexpr int digit_value(char32_t cp) noexcept {
  if (cp >= U'0' && cp <= U'9') return static_cast<int>(cp - U'0');
  if (cp >= 0x0660 && cp <= 0x0669) return static_cast<int>(cp - 0x0660);
  return -1;
}

// parse_unsigned over s, optionally reading Arabic-Indic digits as their ASCII twins. With
// arabic_indic set this equals parse_unsigned(to_ascii_digits(s)) without building the copy.
std::optional<std::uint32_t> parse_value(std::string_view s, bool arabic_indic) noexcept {
  std::size_t pos = 0;
  if (!s.empty() && s.front() == '+') pos = 1;
  if (pos >= s.size()) return std::nullopt;  // empty, or a lone '+'
  std::uint64_t value = 0;
  while (pos < s.size()) {
    const char32_t cp = next_cp(s, pos);
    const int d = arabic_indic ? digit_value(cp) : (is_ascii_digit(cp) ? int(cp - U'0') : -1);
    if (d < 0) return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(d);
    if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

// Byte length of the run of digits at the start of s.
std::size_t leading_digits(std::string_view s) noexcept {
  std::size_t pos = 0;
  while (pos < s.size()) {
    std::size_t next = pos;
    if (!is_digit(next_cp(s, next))) break;
    pos = next;
  }
  return pos;
}

bool all_digits(std::string_view s) noexcept { return leading_digits(s) == s.size(); }

// s without leading and trailing White_Space characters.
std::string_view trim_white_space(std::string_view s) noexcept {
  std::size_t begin = s.size();
  std::size_t end = 0;
  std::size_t pos = 0;
  while (pos < s.size()) {
    const std::size_t start = pos;
    if (!is_white_space(next_cp(s, pos))) {
      if (begin == s.size()) begin = start;
      end = pos;
    }
  }
  return begin < end ? s.substr(begin, end - begin) : std::string_view{};
}

// Four digits, value in 1800..2100. Digits of either kind count.
bool is_year_digits(std::string_view s) noexcept {
  if (count_code_points(s) != 4 || !all_digits(s)) return false;
  const auto v = parse_value(s, true);  // four digits never overflow
  return v && *v >= 1800 && *v <= 2100;
}

// One pass over the token's code points.
struct Profile {
  std::size_t chars = 0;
  std::size_t digits = 0;  // of either kind
  std::size_t ascii_digits = 0;
  char first_ascii_digits[3] = {};  // the first three ASCII digits, for the phone prefixes
  std::size_t dots = 0;
  std::size_t arabic_separators = 0;
  std::size_t colons = 0;
  std::size_t dashes = 0;
  bool all_punct = true;
  bool all_digits = true;
  bool digits_apart_from_separators = true;  // every char other than '.' and U+066B is a digit
  bool has_at = false;
};

Profile profile_of(std::string_view t) noexcept {
  Profile p;
  std::size_t pos = 0;
  while (pos < t.size()) {
    const char32_t cp = next_cp(t, pos);
    ++p.chars;
    if (!is_punct_char(cp)) p.all_punct = false;
    const bool digit = is_digit(cp);
    if (!digit) p.all_digits = false;
    p.digits += digit;
    if (is_ascii_digit(cp)) {
      if (p.ascii_digits < 3) p.first_ascii_digits[p.ascii_digits] = static_cast<char>(cp);
      ++p.ascii_digits;
    }
    switch (cp) {
      case U'.': ++p.dots; break;
      case kArabicDecimalSeparator: ++p.arabic_separators; break;
      case U':': ++p.colons; break;
      case U'-': ++p.dashes; break;
      case U'@': p.has_at = true; break;
      default: break;
    }
    // Only the two decimal separators may stand between the digits of a decimal.
    if (!digit && cp != U'.' && cp != kArabicDecimalSeparator) {
      p.digits_apart_from_separators = false;
    }
  }
  return p;
}

bool is_phone(std::string_view t, const Profile& p) noexcept {
  if (p.ascii_digits < 9 || p.ascii_digits > 13) return false;
  if (t.front() != '+' && t.front() != '0') return false;
  const std::string_view d(p.first_ascii_digits, 3);
  return d.starts_with("06") || d.starts_with("07") || d.starts_with("05") || d == "212";
}

bool is_percent(std::string_view t) noexcept {
  return t.ends_with('%') || t.ends_with(kArabicPercentUtf8) ||
         semantic_lists::is_one_of(semantic_lists::kPercentWords, t);
}

// Two pieces of digits around one separator; either piece may be empty. When U+066B is present
// it alone separates and a '.' in a piece is a non-digit, so in both cases the token holds
// exactly one separator character of either kind.
bool is_decimal(const Profile& p) noexcept {
  return p.digits_apart_from_separators && p.arabic_separators + p.dots == 1;
}

// H:M with both parts parse_unsigned values (a leading '+' allowed), H <= 23, M <= 59.
bool is_clock(std::string_view t) noexcept {
  const std::size_t colon = t.find(':');
  const auto h = parse_value(t.substr(0, colon), true);
  const auto m = parse_value(t.substr(colon + 1), true);
  return h && m && *h <= 23 && *m <= 59;
}

// H:M followed by more text inside the same token, as in "10:30+".
bool is_clock_with_tail(std::string_view t) noexcept {
  const std::size_t colon = t.find(':');
  const std::string_view h = t.substr(0, colon);
  const std::string_view m = t.substr(colon + 1);
  if (h.empty() || !all_digits(h)) return false;
  const auto hv = parse_value(h, true);
  if (!hv || *hv > 23) return false;
  const std::size_t run = leading_digits(m);
  if (run == 0 || run == m.size()) return false;
  const auto mv = parse_value(m.substr(0, run), true);
  return mv && *mv <= 59;
}

bool is_decade(std::string_view t, const Profile& p) noexcept {
  using semantic_lists::kDecadeEnding;
  if (p.chars < 4) return false;
  const bool with_article = t.starts_with(kArticle);
  if (with_article && t.size() >= 8 && t.ends_with(kDecadeEnding)) return true;
  const std::string_view r = with_article ? t.substr(kArticle.size()) : t;
  const std::size_t run = leading_digits(r);
  return run > 0 && r.substr(run).starts_with(kDecadeEnding);
}

// Digits glued to "د" + part of the day, as in "10دالليل".
bool is_digits_with_day_part(std::string_view t) noexcept {
  for (std::string_view e : semantic_lists::kDDayPartWords) {
    if (t.size() > e.size() && t.ends_with(e) && all_digits(t.substr(0, t.size() - e.size())))
      return true;
  }
  return false;
}

// Most tokens are plain words: ASCII letters only, or Arabic-block letters only (two bytes
// each). Of all the patterns, only the percent words and the decade form can tag such a word,
// and both are Arabic, so these words skip the profile pass. The Arabic-block characters that
// a pattern reads (the three punctuation marks, the digits, the percent sign and the decimal
// separator) send a token down the full path.
enum class PlainWord { No, Latin, Arabic };

PlainWord plain_word(std::string_view t) noexcept {
  if (t.empty()) return PlainWord::No;
  const auto byte = [&t](std::size_t i) { return static_cast<unsigned char>(t[i]); };
  if (byte(0) < 0x80) {
    for (std::size_t i = 0; i < t.size(); ++i) {
      if (!is_ascii_letter(byte(i))) return PlainWord::No;
    }
    return PlainWord::Latin;
  }
  if (t.size() % 2 != 0) return PlainWord::No;
  for (std::size_t i = 0; i < t.size(); i += 2) {
    const unsigned char b0 = byte(i);
    const unsigned char b1 = byte(i + 1);
    if ((b0 & 0xFC) != 0xD8 || (b1 & 0xC0) != 0x80) return PlainWord::No;
    const char32_t cp = (char32_t(b0 & 0x1F) << 6) | (b1 & 0x3F);
    if (is_punct_char(cp) || (cp >= 0x0660 && cp <= 0x066B)) return PlainWord::No;
  }
  return PlainWord::Arabic;
}

}  // namespace

std::string to_ascii_digits(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t pos = 0;
  while (pos < s.size()) {
    const std::size_t start = pos;
    const char32_t cp = next_cp(s, pos);
    if (cp >= 0x0660 && cp <= 0x0669) {
      out.push_back(static_cast<char>('0' + (cp - 0x0660)));
    } else {
      out.append(s.substr(start, pos - start));
    }
  }
  return out;
}

std::optional<std::uint32_t> parse_unsigned(std::string_view s) noexcept {
  return parse_value(s, false);
}

bool is_year_range(std::string_view s) {
  const std::size_t dash = s.find('-');
  if (dash == std::string_view::npos || s.find('-', dash + 1) != std::string_view::npos)
    return false;
  const std::string_view from = trim_white_space(s.substr(0, dash));
  const std::string_view to = trim_white_space(s.substr(dash + 1));
  // The second year only has to look like one; its value is not checked.
  return is_year_digits(from) && count_code_points(to) == 4 && all_digits(to);
}

OptionalTag classify_token(std::string_view t) {
  switch (plain_word(t)) {
    case PlainWord::Latin:
      return std::nullopt;
    case PlainWord::Arabic: {
      if (semantic_lists::is_one_of(semantic_lists::kPercentWords, t)) return SemanticTag::Percent;
      Profile p;
      p.chars = t.size() / 2;
      return is_decade(t, p) ? OptionalTag(SemanticTag::Date) : std::nullopt;
    }
    case PlainWord::No:
      break;
  }
  const Profile p = profile_of(t);
  if (p.all_punct) return SemanticTag::Punct;  // also the empty text
  if (looks_like_email(t)) return SemanticTag::Email;
  if (is_web_address(t)) return SemanticTag::Url;
  if (is_phone(t, p)) return SemanticTag::Phone;
  if (is_percent(t)) return SemanticTag::Percent;
  if (p.dashes == 1 && is_year_range(t)) return SemanticTag::Date;
  if (is_decimal(p)) return SemanticTag::Decimal;
  // Every test below needs a digit but the decade's "ال...ينات" form: most tokens, words
  // without digits, end here.
  if (p.digits == 0) return is_decade(t, p) ? OptionalTag(SemanticTag::Date) : std::nullopt;
  if (p.all_digits) {
    if (p.chars == 4 && is_year_digits(t)) return SemanticTag::Date;
    return SemanticTag::Cardinal;
  }
  if (p.colons == 1 && is_clock(t)) return SemanticTag::Time;
  if (is_decade(t, p)) return SemanticTag::Date;
  if (p.colons == 1 && is_clock_with_tail(t)) return SemanticTag::Time;
  if (is_digits_with_day_part(t)) return SemanticTag::Time;
  return std::nullopt;
}

}  // namespace kelvora
