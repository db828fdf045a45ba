// Character and word classes that several subsystems test the same way: one definition each,
// so that the tokenizer, the semantic patterns and the entity rules cannot drift apart.
#pragma once

#include <array>
#include <string_view>

namespace kelvora {

namespace detail {
constexpr std::array<bool, 128> kAsciiPunct = [] {
  std::array<bool, 128> table{};
  for (char c : std::string_view(",.!;?:()[]{}\"'-/\\`")) table[static_cast<unsigned char>(c)] = true;
  return table;
}();
}  // namespace detail

// The 23 punctuation characters that stand as tokens of their own: 18 ASCII marks, the
// Arabic comma, semicolon and question mark, and the two guillemets.
constexpr bool is_punct_char(char32_t cp) noexcept {
  if (cp < 0x80) return detail::kAsciiPunct[cp];
  return cp == 0x060C || cp == 0x061B || cp == 0x061F || cp == 0x00AB || cp == 0x00BB;
}

// A whole token that is a web address: it starts with "http://", "https://" or "www.". The
// semantic patterns tag such a token URL and transliteration copies it unchanged. (The
// tokenizer's recogniser is another thing on purpose: it finds where an address ends inside
// running text.)
constexpr bool is_web_address(std::string_view token) noexcept {
  return token.starts_with("http://") || token.starts_with("https://") ||
         token.starts_with("www.");
}

// A whole token that looks like an e-mail address: six bytes or more, holding an "@" and a
// ".". Used the same way as is_web_address, and as loose on purpose: the tokenizer has already
// decided what one token is.
constexpr bool looks_like_email(std::string_view token) noexcept {
  return token.size() >= 6 && token.find('@') != std::string_view::npos &&
         token.find('.') != std::string_view::npos;
}

}  // namespace kelvora
