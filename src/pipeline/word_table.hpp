// The word tables of the pipeline's vocabularies: maps and sets of short strings that are
// filled once and then only probed, many times per phrase, mostly for absent words.
//
// The keys sit in one vector, in insertion order, and an open-addressed index over them
// (linear probing, a power of two at most half full) holds each key's 32-bit hash beside its
// position. A probe is one FNV-1a pass over the word's bytes, one slot and, only on a hash
// match, one key comparison: no division by a prime bucket count and no node to follow, as
// std::unordered_map has. The hash is computed byte by byte, so a word given in two pieces
// (an article and a word, a prefix and a rest) is probed without being joined.
//
// Lookups of a table that is no longer changed may run on any number of threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvora::pipeline {

namespace word_table_detail {

constexpr std::uint64_t kFnvBasis = 0xcbf29ce484222325ull;

constexpr std::uint64_t fnv_step(std::uint64_t h, std::string_view s) noexcept {
  for (const char c : s) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ull;
  }
  return h;
}

constexpr std::uint32_t fnv_finish(std::uint64_t h) noexcept {
  return static_cast<std::uint32_t>(h ^ (h >> 32));
}

}  // namespace word_table_detail

template <class V>
class FlatWordMap {
 public:
  using value_type = std::pair<std::string, V>;
  using const_iterator = typename std::vector<value_type>::const_iterator;

  // The value of word, value-initialised when word is new.
  V& operator[](std::string_view word) { return items_[index_of(word)].second; }

  // The value of word; nullptr when it is no key.
  const V* get(std::string_view word) const noexcept { return get(std::string_view{}, word); }
  // The same for the key prefix + word, without joining them.
  const V* get(std::string_view prefix, std::string_view word) const noexcept {
    if (slots_.empty()) return nullptr;
    const std::uint32_t h = hash(prefix, word);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
      const Slot& slot = slots_[i];
      if (slot.item == kEmpty) return nullptr;
      if (slot.hash == h) {
        const value_type& item = items_[slot.item];
        const std::string_view key = item.first;
        if (key.size() == prefix.size() + word.size() && key.starts_with(prefix) &&
            key.substr(prefix.size()) == word)
          return &item.second;
      }
    }
  }
  bool contains(std::string_view word) const noexcept { return get(word) != nullptr; }

  std::size_t size() const noexcept { return items_.size(); }
  bool empty() const noexcept { return items_.empty(); }
  // The keys and values in the order they were first added.
  const_iterator begin() const noexcept { return items_.begin(); }
  const_iterator end() const noexcept { return items_.end(); }

 protected:
  // The position of word in items_, added with a value-initialised V when it is new.
  std::size_t index_of(std::string_view word) {
    const std::uint32_t h = hash({}, word);
    if (!slots_.empty()) {
      const std::size_t mask = slots_.size() - 1;
      for (std::size_t i = h & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (slot.item == kEmpty) break;
        if (slot.hash == h && items_[slot.item].first == word) return slot.item;
      }
    }
    if (2 * (items_.size() + 1) > slots_.size()) grow();
    items_.emplace_back(std::string(word), V{});
    place(h, static_cast<std::uint32_t>(items_.size() - 1));
    return items_.size() - 1;
  }

 private:
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t item = kEmpty;  // position in items_
  };
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFF;

  static std::uint32_t hash(std::string_view prefix, std::string_view word) noexcept {
    using namespace word_table_detail;
    return fnv_finish(fnv_step(fnv_step(kFnvBasis, prefix), word));
  }

  void place(std::uint32_t h, std::uint32_t item) noexcept {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = h & mask;
    while (slots_[i].item != kEmpty) i = (i + 1) & mask;
    slots_[i] = Slot{h, item};
  }

  void grow() {
    slots_.assign(slots_.empty() ? 16 : 2 * slots_.size(), Slot{});
    for (std::uint32_t k = 0; k < items_.size(); ++k) place(hash({}, items_[k].first), k);
  }

  std::vector<value_type> items_;
  std::vector<Slot> slots_;
};

// A set of words on the same index.
class FlatWordSet : private FlatWordMap<bool> {
  using Base = FlatWordMap<bool>;

 public:
  FlatWordSet() = default;
  FlatWordSet(std::initializer_list<std::string_view> words) {
    for (std::string_view w : words) insert(w);
  }

  // Adds word; false when it was there already.
  bool insert(std::string_view word) {
    bool& added = Base::operator[](word);
    if (added) return false;
    added = true;
    return true;
  }
  bool contains(std::string_view word) const noexcept { return Base::get(word) != nullptr; }
  // Whether prefix + word is in the set, without joining them.
  bool contains(std::string_view prefix, std::string_view word) const noexcept {
    return Base::get(prefix, word) != nullptr;
  }
  using Base::empty;
  using Base::size;

  // The words in the order they were first added.
  class const_iterator {
   public:
    explicit const_iterator(Base::const_iterator it) : it_(it) {}
    const std::string& operator*() const noexcept { return it_->first; }
    const_iterator& operator++() noexcept {
      ++it_;
      return *this;
    }
    bool operator==(const const_iterator&) const = default;

   private:
    Base::const_iterator it_;
  };
  const_iterator begin() const noexcept { return const_iterator(Base::begin()); }
  const_iterator end() const noexcept { return const_iterator(Base::end()); }
};

}  // namespace kelvora::pipeline
