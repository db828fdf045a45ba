#include "semantics/semantic_vocab.hpp"

#include <bit>

namespace kelvora {

namespace {

// FNV-1a: the words are a few bytes long, so a byte loop beats anything with setup cost.
constexpr std::uint64_t word_hash(std::string_view s) noexcept {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (char c : s) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ull;
  }
  return h ^ (h >> 32);
}

}  // namespace

SemanticWordSets::SemanticWordSets() {
  namespace L = semantic_lists;
  const std::size_t entries = L::kMoneyWords.size() + L::kUnitWords.size() +
                              L::kTimeUnitWords.size() + L::kDayPartWords.size() +
                              L::kDDayPartWords.size() + L::kHourWords.size() +
                              L::kDateWords.size() + L::kDurationWords.size() +
                              L::kNumberWords.size() + L::kOrdinalWords.size() +
                              L::kFractionWords.size() + L::kAddressWords.size();
  // At most half full, so that a probe, hit or miss, rarely looks past its first slot.
  slots_.resize(std::bit_ceil(2 * entries));

  const auto add_all = [this](WordList list, const auto& words) {
    for (std::string_view w : words) add(list, w);
  };
  add_all(WordList::Money, L::kMoneyWords);
  add_all(WordList::Unit, L::kUnitWords);
  add_all(WordList::TimeUnit, L::kTimeUnitWords);
  add_all(WordList::DayPart, L::kDayPartWords);
  add_all(WordList::DDayPart, L::kDDayPartWords);
  add_all(WordList::Hour, L::kHourWords);
  add_all(WordList::Date, L::kDateWords);
  add_all(WordList::Duration, L::kDurationWords);
  add_all(WordList::Number, L::kNumberWords);
  add_all(WordList::Ordinal, L::kOrdinalWords);
  add_all(WordList::Fraction, L::kFractionWords);
  add_all(WordList::Address, L::kAddressWords);
}

void SemanticWordSets::add(WordList list, std::string_view word) {
  const std::uint64_t h = word_hash(word);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = h & mask;; i = (i + 1) & mask) {
    Slot& slot = slots_[i];
    if (slot.word.data() == nullptr) {
      slot = Slot{word, static_cast<std::uint32_t>(h), 0};
      filter_.add(word);
    } else if (slot.word != word) {
      continue;
    }
    if ((slot.lists & bit(list)) == 0) {  // a repeat within one list counts once
      slot.lists |= bit(list);
      ++sizes_[static_cast<std::size_t>(list)];
    }
    return;
  }
}

WordListMask SemanticWordSets::lists_of(std::string_view word) const noexcept {
  if (!filter_.may_contain(word)) return 0;
  const std::uint64_t h = word_hash(word);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = h & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.word.data() == nullptr) return 0;
    if (slot.hash == static_cast<std::uint32_t>(h) && slot.word == word) return slot.lists;
  }
}

const SemanticWordSets& semantic_word_sets() {
  // A function-local static: the first caller builds, concurrent first callers wait for it.
  static const SemanticWordSets sets;
  return sets;
}

}  // namespace kelvora
