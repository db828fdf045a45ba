// Byte tests for the short affixes of the word tables (clitics, the article), shared by word
// analysis and the entity gazetteers. An affix is two to six bytes: comparing them in place
// beats a call to memcmp, and most words fail on the first byte.
#pragma once

#include <cstddef>
#include <string_view>

namespace kelvora {

// The definite article; the entity rules and the decade pattern strip or add it.
inline constexpr std::string_view kArticle = "ال";

inline bool starts_with_bytes(std::string_view s, std::string_view affix) noexcept {
  if (s.size() < affix.size()) return false;
  for (std::size_t i = 0; i < affix.size(); ++i) {
    if (s[i] != affix[i]) return false;
  }
  return true;
}

inline bool ends_with_bytes(std::string_view s, std::string_view affix) noexcept {
  if (s.size() < affix.size()) return false;
  const std::size_t base = s.size() - affix.size();
  for (std::size_t i = affix.size(); i-- > 0;) {
    if (s[base + i] != affix[i]) return false;
  }
  return true;
}

// Every clitic and article of the tables is made of Arabic letters U+0600..U+06FF, whose
// UTF-8 forms are two bytes led by D8, D9, DA or DB; a word that does not start (end) with
// such a letter has none of them in front (at its end).
constexpr bool is_arabic_block_lead(unsigned char b) noexcept { return (b & 0xFC) == 0xD8; }

inline bool may_start_with_arabic_affix(std::string_view s) noexcept {
  return s.size() >= 2 && is_arabic_block_lead(static_cast<unsigned char>(s[0]));
}
inline bool may_end_with_arabic_affix(std::string_view s) noexcept {
  return s.size() >= 2 && is_arabic_block_lead(static_cast<unsigned char>(s[s.size() - 2]));
}

// True when every affix is a run of two-byte letters of the Arabic block: the condition under
// which the two tests above may skip a table of them.
template <class Table>
constexpr bool all_arabic_block_letters(const Table& affixes) noexcept {
  for (std::string_view a : affixes) {
    if (a.empty() || a.size() % 2 != 0) return false;
    for (std::size_t i = 0; i < a.size(); i += 2) {
      if (!is_arabic_block_lead(static_cast<unsigned char>(a[i]))) return false;
      if ((static_cast<unsigned char>(a[i + 1]) & 0xC0) != 0x80) return false;
    }
  }
  return true;
}

}  // namespace kelvora
