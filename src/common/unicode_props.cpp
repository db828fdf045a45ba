#include "common/unicode_props.hpp"

#include <algorithm>
#include <iterator>

namespace kelvora {
namespace {

struct CodePointRange {
  char32_t lo;
  char32_t hi;
};

#include "common/unicode_tables.inc"

template <std::size_t N>
bool in_table(const CodePointRange (&table)[N], char32_t cp) noexcept {
  // First range whose upper bound is >= cp; cp is inside it when its lower bound allows.
  const auto* it = std::lower_bound(std::begin(table), std::end(table), cp,
                                    [](const CodePointRange& r, char32_t c) { return r.hi < c; });
  return it != std::end(table) && it->lo <= cp;
}

}  // namespace

namespace detail {

bool in_alphabetic_table(char32_t cp) noexcept { return in_table(kAlphabetic, cp); }
bool in_white_space_table(char32_t cp) noexcept { return in_table(kWhiteSpace, cp); }
bool in_numeric_table(char32_t cp) noexcept { return in_table(kNumeric, cp); }

}  // namespace detail

}  // namespace kelvora
