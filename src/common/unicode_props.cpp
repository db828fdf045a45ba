#include "common/unicode_props.hpp"

#include <algorithm>
#include <iterator>

namespace kelvora {
namespace {

struct CodePointRange {
  char32_t lo;
  char32_t hi;
};

#include "common/unicode_tables.inc"

template <std::size_t N>
bool in_table(const CodePointRange (&table)[N], char32_t cp) noexcept {
  // First range whose upper bound is >= cp; cp is inside it when its lower bound allows.
  const auto* it = std::lower_bound(std::begin(table), std::end(table), cp,
                                    [](const CodePointRange& r, char32_t c) { return r.hi < c; });
  return it != std::end(table) && it->lo <= cp;
}

}  // namespace

bool is_alphabetic(char32_t cp) noexcept {
  if (cp < 0x80) return is_ascii_letter(cp);
  return in_table(kAlphabetic, cp);
}

bool is_white_space(char32_t cp) noexcept {
  if (cp < 0x80) return cp == 0x20 || (cp >= 0x09 && cp <= 0x0D);
  return in_table(kWhiteSpace, cp);
}

bool is_numeric(char32_t cp) noexcept {
  if (cp < 0x80) return is_ascii_digit(cp);
  return in_table(kNumeric, cp);
}

bool is_extended_pictographic(char32_t cp) noexcept {
  if (cp < 0xA9) return false;
  return in_table(kExtendedPictographic, cp);
}

bool is_emoji_modifier(char32_t cp) noexcept { return in_table(kEmojiModifier, cp); }

}  // namespace kelvora
