#include "semantics/semantic_vocab.hpp"

namespace kelvora {

namespace {

template <std::size_t N>
WordSet make_set(const std::array<std::string_view, N>& list) {
  WordSet set;
  set.reserve(N);
  for (std::string_view w : list) set.emplace(w);
  return set;
}

SemanticWordSets build_sets() {
  namespace L = semantic_lists;
  return SemanticWordSets{
      .money_words = make_set(L::kMoneyWords),
      .unit_words = make_set(L::kUnitWords),
      .time_unit_words = make_set(L::kTimeUnitWords),
      .day_part_words = make_set(L::kDayPartWords),
      .d_day_part_words = make_set(L::kDDayPartWords),
      .hour_words = make_set(L::kHourWords),
      .date_words = make_set(L::kDateWords),
      .duration_words = make_set(L::kDurationWords),
      .number_words = make_set(L::kNumberWords),
      .ordinal_words = make_set(L::kOrdinalWords),
      .fraction_words = make_set(L::kFractionWords),
      .address_words = make_set(L::kAddressWords),
  };
}

}  // namespace

const SemanticWordSets& semantic_word_sets() {
  // A function-local static: the first caller builds, concurrent first callers wait for it.
  static const SemanticWordSets sets = build_sets();
  return sets;
}

}  // namespace kelvora
