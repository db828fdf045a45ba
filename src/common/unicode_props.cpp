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

// The inline is_white_space answers everything below kWhiteSpaceTableFrom itself: the table
// must hold nothing there beyond ASCII but U+0085 and U+00A0.
static_assert([] {
  int singles = 0;
  for (const CodePointRange& r : kWhiteSpace) {
    if (r.hi < 0x80) continue;
    if ((r.lo == 0x85 && r.hi == 0x85) || (r.lo == 0xA0 && r.hi == 0xA0)) {
      ++singles;
    } else if (r.lo < detail::kWhiteSpaceTableFrom) {
      return false;
    }
  }
  return singles == 2;
}(), "White_Space below kWhiteSpaceTableFrom changed: update is_white_space");

template <std::size_t N>
constexpr void mark(detail::CodePointBits& bits, const CodePointRange (&table)[N]) {
  for (const CodePointRange& r : table) {
    for (char32_t cp = r.lo; cp <= r.hi && cp < detail::kBitmapEnd; ++cp) bits[cp >> 6] |= std::uint64_t{1} << (cp & 63);
  }
}

constexpr detail::CodePointBits bits_of_alphabetic() {
  detail::CodePointBits bits{};
  mark(bits, kAlphabetic);
  return bits;
}

constexpr detail::CodePointBits bits_of_alphanumeric() {
  detail::CodePointBits bits{};
  mark(bits, kAlphabetic);
  mark(bits, kNumeric);
  return bits;
}

template <std::size_t N>
bool in_table(const CodePointRange (&table)[N], char32_t cp) noexcept {
  // First range whose upper bound is >= cp; cp is inside it when its lower bound allows.
  const auto* it = std::lower_bound(std::begin(table), std::end(table), cp,
                                    [](const CodePointRange& r, char32_t c) { return r.hi < c; });
  return it != std::end(table) && it->lo <= cp;
}

}  // namespace

namespace detail {

constinit const CodePointBits kAlphabeticBits = bits_of_alphabetic();
constinit const CodePointBits kAlphanumericBits = bits_of_alphanumeric();

bool in_alphabetic_table(char32_t cp) noexcept { return in_table(kAlphabetic, cp); }
bool in_white_space_table(char32_t cp) noexcept { return in_table(kWhiteSpace, cp); }
bool in_numeric_table(char32_t cp) noexcept { return in_table(kNumeric, cp); }

}  // namespace detail

bool is_extended_pictographic(char32_t cp) noexcept {
  if (cp < 0xA9) return false;
  return in_table(kExtendedPictographic, cp);
}

bool is_emoji_modifier(char32_t cp) noexcept { return in_table(kEmojiModifier, cp); }

}  // namespace kelvora
