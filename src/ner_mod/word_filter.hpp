// A small Bloom-style prefilter for word sets: one bit per (byte length, first two bytes, last
// two bytes) shape.
//
// Most tokens of a phrase are in none of the entity tables, and every table test is asked for
// every token several times over; a word whose shape is not in the filter is rejected with a
// few arithmetic operations, before any hashing or string comparison. The filter only ever
// answers "maybe" for a word that was added, so it never changes a result.
//
// Arabic words of one length mostly end in one of a few dozen letters, so the length and the
// end alone would let through a good share of the words of a phrase; the first letter splits
// those shapes much further. add_prefixed gives the shape of prefix + word (an article or a
// conjunction in front of an entry) without building the string.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kelvora::ner {

class WordFilter {
 public:
  static constexpr std::size_t kBits = 1u << 14;

  constexpr void add(std::string_view word) noexcept { set(shape({}, word)); }
  constexpr void add_prefixed(std::string_view prefix, std::string_view word) noexcept {
    set(shape(prefix, word));
  }

  constexpr bool may_hold(std::string_view word) const noexcept {
    const std::uint32_t s = shape({}, word);
    return (bits_[s >> 6] >> (s & 63)) & 1u;
  }

 private:
  // Byte k of prefix + word from its start, and from its end; 0x100 past either end.
  static constexpr std::uint32_t head(std::string_view prefix, std::string_view word, std::size_t k) noexcept {
    if (k < prefix.size()) return static_cast<unsigned char>(prefix[k]);
    k -= prefix.size();
    return k < word.size() ? static_cast<unsigned char>(word[k]) : 0x100u;
  }
  static constexpr std::uint32_t tail(std::string_view prefix, std::string_view word, std::size_t k) noexcept {
    if (k < word.size()) return static_cast<unsigned char>(word[word.size() - 1 - k]);
    k -= word.size();
    return k < prefix.size() ? static_cast<unsigned char>(prefix[prefix.size() - 1 - k]) : 0x100u;
  }

  static constexpr std::uint32_t shape(std::string_view prefix, std::string_view word) noexcept {
    std::uint32_t h = static_cast<std::uint32_t>(prefix.size() + word.size()) * 0x9E3779B1u;
    h ^= (tail(prefix, word, 0) | (tail(prefix, word, 1) << 9)) * 0x85EBCA6Bu;
    h ^= h >> 15;
    h ^= (head(prefix, word, 0) | (head(prefix, word, 1) << 9)) * 0xC2B2AE35u;
    h ^= h >> 13;
    h *= 0x2C1B3C6Du;
    h ^= h >> 16;
    return h & (kBits - 1);
  }

  constexpr void set(std::uint32_t s) noexcept { bits_[s >> 6] |= std::uint64_t{1} << (s & 63); }

  std::array<std::uint64_t, kBits / 64> bits_{};
};

}  // namespace kelvora::ner
