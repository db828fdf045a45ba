// Hashing helpers for the word tables: a transparent hash so that std::string keys can be
// probed with a std::string_view without a copy, and KeyFilter, a bit table that rejects
// most absent words before any hash is computed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace kelvora {

struct TransparentStringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept {
    return std::hash<std::string_view>{}(s);
  }
};

// A one-hash Bloom filter over the byte length, the first four bytes and the last two bytes
// of each key (two Arabic letters at the front, one at the back). may_contain() is false
// only for a word that is certainly no key, so a table consults its hash map only when it is
// true; a word of real text that matches nothing is usually turned away here after a few
// byte loads. The table holds 2^Bits bits: small enough to stay in the first-level cache
// beside the tables it guards (the lexicon's 2^15 bits, 4 KiB, are a few per cent full).
template <unsigned Bits>
class BasicKeyFilter {
 public:
  constexpr void add(std::string_view key) noexcept {
    const std::uint32_t slot = slot_of(key);
    bits_[slot >> 6] |= std::uint64_t{1} << (slot & 63);
  }
  constexpr bool may_contain(std::string_view word) const noexcept {
    const std::uint32_t slot = slot_of(word);
    return (bits_[slot >> 6] >> (slot & 63)) & 1;
  }

 private:
  static constexpr unsigned kBits = Bits;

  static constexpr std::uint32_t byte(std::string_view s, std::size_t i) noexcept {
    return static_cast<unsigned char>(s[i]);
  }
  static constexpr std::uint32_t slot_of(std::string_view s) noexcept {
    const std::size_t n = s.size();
    std::uint32_t head = 0;
    for (std::size_t i = 0; i < 4 && i < n; ++i) head |= byte(s, i) << (8 * i);
    const std::uint32_t tail = n >= 2 ? (byte(s, n - 2) << 8) | byte(s, n - 1)
                                      : (n == 1 ? byte(s, 0) : 0);
    std::uint64_t h = (static_cast<std::uint64_t>(head) << 32) | (tail << 8) |
                      static_cast<std::uint32_t>(n & 0xFF);
    h *= 0x9E3779B97F4A7C15ull;
    return static_cast<std::uint32_t>(h >> (64 - kBits));
  }

  std::array<std::uint64_t, (std::size_t{1} << kBits) / 64> bits_{};
};

// For tables of thousands of keys.
using KeyFilter = BasicKeyFilter<15>;
// For lists of at most a few hundred words.
using SmallKeyFilter = BasicKeyFilter<12>;

}  // namespace kelvora
