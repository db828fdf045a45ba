// Unicode character properties, from tables generated out of the Unicode Character Database
// (tools/gen_unicode_tables.py).
#pragma once

namespace kelvora {

bool is_alphabetic(char32_t cp) noexcept;   // Alphabetic property
bool is_white_space(char32_t cp) noexcept;  // White_Space property
bool is_numeric(char32_t cp) noexcept;      // general category Nd, Nl or No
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
inline bool is_alphanumeric(char32_t cp) noexcept {
  return is_ascii_letter(cp) || is_ascii_digit(cp) || is_alphabetic(cp) || is_numeric(cp);
}

}  // namespace kelvora
