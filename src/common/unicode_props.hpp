// Unicode character properties, from tables generated out of the Unicode Character Database
// (tools/gen_unicode_tables.py).
#pragma once

#include <array>
#include <cstdint>

namespace kelvora {

namespace detail {
// Table searches for code points from U+0080 on; callers use the inline tests below, which
// answer ASCII without a call.
bool in_alphabetic_table(char32_t cp) noexcept;
bool in_white_space_table(char32_t cp) noexcept;
bool in_numeric_table(char32_t cp) noexcept;

// Below U+0800 (Latin, Greek, Cyrillic, Hebrew, Arabic ...) Alphabetic and alphanumeric are
// answered from bitmaps, which unicode_props.cpp builds from the same tables at compile time.
inline constexpr char32_t kBitmapEnd = 0x800;
using CodePointBits = std::array<std::uint64_t, kBitmapEnd / 64>;
extern const CodePointBits kAlphabeticBits;
extern const CodePointBits kAlphanumericBits;
inline bool test_bit(const CodePointBits& bits, char32_t cp) noexcept {
  return (bits[cp >> 6] >> (cp & 63)) & 1u;
}
}  // namespace detail


bool is_extended_pictographic(char32_t cp) noexcept;  // emoji and other pictographs
bool is_emoji_modifier(char32_t cp) noexcept;         // the five skin-tone modifiers

// ASCII letter or digit, Alphabetic, or a numeric category: the tokenizer's "alphanumeric".
inline bool is_ascii_letter(char32_t cp) noexcept {
  return (cp >= U'a' && cp <= U'z') || (cp >= U'A' && cp <= U'Z');
}
inline bool is_ascii_digit(char32_t cp) noexcept { return cp >= U'0' && cp <= U'9'; }
// A digit for the numeric rules: ASCII or Arabic-Indic (U+0660..U+0669); the extended
// Arabic-Indic digits U+06F0..U+06F9 are deliberately not digits.
inline bool is_digit(char32_t cp) noexcept {
  return is_ascii_digit(cp) || (cp >= 0x0660 && cp <= 0x0669);
}
inline bool is_alphabetic(char32_t cp) noexcept {  // Alphabetic property
  if (cp < 0x80) return is_ascii_letter(cp);
  if (cp < detail::kBitmapEnd) return detail::test_bit(detail::kAlphabeticBits, cp);
  return detail::in_alphabetic_table(cp);
}
namespace detail {
// Below this code point the only White_Space characters beyond ASCII are U+0085 and U+00A0,
// so the letters of Arabic and most other scripts are answered without a table search.
// unicode_props.cpp checks this against the table at compile time.
inline constexpr char32_t kWhiteSpaceTableFrom = 0x1680;
}  // namespace detail

inline bool is_white_space(char32_t cp) noexcept {  // White_Space property
  if (cp < 0x80) return cp == 0x20 || (cp >= 0x09 && cp <= 0x0D);
  if (cp < detail::kWhiteSpaceTableFrom) return cp == 0x85 || cp == 0xA0;
  return detail::in_white_space_table(cp);
}
inline bool is_numeric(char32_t cp) noexcept {  // general category Nd, Nl or No
  return cp < 0x80 ? is_ascii_digit(cp) : detail::in_numeric_table(cp);
}
inline bool is_alphanumeric(char32_t cp) noexcept {
  if (cp < 0x80) return is_ascii_letter(cp) || is_ascii_digit(cp);
  if (cp < detail::kBitmapEnd) return detail::test_bit(detail::kAlphanumericBits, cp);
  return detail::in_alphabetic_table(cp) || detail::in_numeric_table(cp);
}

}  // namespace kelvora
