// A small Bloom-style prefilter for word sets: one bit per (byte length, last two bytes) shape.
//
// Most tokens of a phrase are in none of the entity tables, and every table test is asked for
// every token several times over; a word whose shape is not in the filter is rejected with a
// few arithmetic operations, before any hashing or string comparison. The filter only ever
// answers "maybe" for a word that was added, so it never changes a result.
//
// The shape ignores the front of the word on purpose: a clitic or article in front changes the
// length but not the end, so the shape of "ال" + entry follows from the entry alone.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kelvora::ner {

class WordFilter {
 public:
  static constexpr std::size_t kBits = 4096;

  constexpr void add(std::string_view word) noexcept {
    set(slot(word.size(), byte_from_end(word, 0), byte_from_end(word, 1)));
  }

  // Adds the shape of prefix + word without building the string.
  constexpr void add_prefixed(std::string_view prefix, std::string_view word) noexcept {
    const auto at = [&](std::size_t k) -> std::uint32_t {  // k-th byte from the end
      if (k < word.size()) return byte_from_end(word, k);
      k -= word.size();
      return byte_from_end(prefix, k);
    };
    set(slot(prefix.size() + word.size(), at(0), at(1)));
  }

  constexpr bool may_hold(std::string_view word) const noexcept {
    const std::uint32_t s = slot(word.size(), byte_from_end(word, 0), byte_from_end(word, 1));
    return (bits_[s >> 6] >> (s & 63)) & 1u;
  }

 private:
  static constexpr std::uint32_t byte_from_end(std::string_view w, std::size_t k) noexcept {
    return k < w.size() ? static_cast<unsigned char>(w[w.size() - 1 - k]) : 0x100u;
  }

  static constexpr std::uint32_t slot(std::size_t size, std::uint32_t last,
                                      std::uint32_t before_last) noexcept {
    std::uint32_t h = static_cast<std::uint32_t>(size) * 0x9E3779B1u;
    h ^= (last | (before_last << 9)) * 0x85EBCA6Bu;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h & (kBits - 1);
  }

  constexpr void set(std::uint32_t s) noexcept { bits_[s >> 6] |= std::uint64_t{1} << (s & 63); }

  std::array<std::uint64_t, kBits / 64> bits_{};
};

}  // namespace kelvora::ner
