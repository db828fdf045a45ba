// Arabic normalization: one canonical spelling for Arabic-script text.
//
// Stage 1 maps single code points (drops diacritics U+064B..U+065F, tatweel and superscript
// alef; alef with hamza/madda -> bare alef; Farsi yeh -> yeh). Stage 2 (collapse_repeats)
// collapses runs of one Arabic letter and runs of spaces, then trims White_Space at both ends.
// Pure, linear, never fails.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kelvora {

// U+0600..06FF, U+0750..077F, U+08A0..08FF, U+FB50..FDFF, U+FE70..FEFF.
constexpr bool is_arabic_char(char32_t cp) noexcept {
  return (cp >= 0x0600 && cp <= 0x06FF) || (cp >= 0x0750 && cp <= 0x077F) ||
         (cp >= 0x08A0 && cp <= 0x08FF) || (cp >= 0xFB50 && cp <= 0xFDFF) ||
         (cp >= 0xFE70 && cp <= 0xFEFF);
}

std::string normalize_arabic(std::string_view text);
// The same over code points held one per unit, 1, 2 or 4 bytes wide, written to out in the
// same width: no code point of the result is above the largest of the text, so the width
// always holds it. out needs room for text.size() units; returns the number written.
std::size_t normalize_arabic(std::basic_string_view<unsigned char> text, unsigned char* out);
std::size_t normalize_arabic(std::u16string_view text, char16_t* out);
std::size_t normalize_arabic(std::u32string_view text, char32_t* out);
std::string collapse_repeats(std::u32string_view cps);

}  // namespace kelvora
