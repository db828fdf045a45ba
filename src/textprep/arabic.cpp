#include "textprep/arabic.hpp"

#include <array>
#include <cstddef>
#include <string>

#include "common/unicode_props.hpp"
#include "common/utf8.hpp"
#include "textprep/collapse.hpp"

namespace kelvora {

namespace {

using collapse::Collapser;
using collapse::kSpace;
using collapse::UnitSink;
using collapse::Utf8Sink;
using collapse::is_collapsible;
using collapse::is_diacritic;
using collapse::is_superscript_alef;
using collapse::is_tatweel;

// Stage 1 drops these outright; what remains is mapped by map_char.
constexpr bool is_dropped(char32_t cp) noexcept {
  return is_diacritic(cp) || is_tatweel(cp) || is_superscript_alef(cp);
}

constexpr char32_t map_char(char32_t cp) noexcept {
  switch (cp) {
    case 0x0622:  // alef with madda above
    case 0x0623:  // alef with hamza above
    case 0x0625:  // alef with hamza below
      return 0x0627;
    case 0x06CC:  // Farsi yeh
      return 0x064A;
    default:
      return cp;
  }
}

// What both stages do with each code point of the Arabic block U+0600..U+06FF, where most of
// an Arabic text lies: 0 drops it, otherwise the code point it becomes, with kCollapses set
// when a run of it shrinks to one.
constexpr char32_t kCollapses = 0x80000000u;
constexpr std::array<char32_t, 0x100> kArabicBlock = [] {
  std::array<char32_t, 0x100> table{};
  for (char32_t cp = 0x0600; cp < 0x0700; ++cp) {
    if (is_dropped(cp)) continue;
    const char32_t mapped = map_char(cp);
    table[cp - 0x0600] = mapped | (is_collapsible(mapped) ? kCollapses : 0);
  }
  return table;
}();

// Stage 1 feeding stage 2 with one code point; ASCII and the Arabic block are classified
// without the general property tests.
template <class Sink>
void feed(Collapser<Sink>& collapser, char32_t cp) {
  if (cp < 0x80) {
    collapser.push(cp, cp == kSpace, cp == kSpace || (cp >= 0x09 && cp <= 0x0D));
  } else if (cp >= 0x0600 && cp < 0x0700) {
    const char32_t row = kArabicBlock[cp - 0x0600];
    if (row != 0) collapser.push(row & ~kCollapses, (row & kCollapses) != 0, false);
  } else if (!is_dropped(cp)) {
    collapser.push(map_char(cp));
  }
}

// Both stages over code points one per unit.
template <class Unit>
std::size_t normalize_units(const Unit* in, std::size_t n, Unit* out) {
  Collapser<UnitSink<Unit>> collapser{UnitSink<Unit>(out)};
  for (std::size_t i = 0; i < n; ++i) feed(collapser, in[i]);
  return collapser.finish();
}

}  // namespace

std::string normalize_arabic(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  Collapser<Utf8Sink> collapser{Utf8Sink(out)};
  std::size_t pos = 0;
  while (pos < text.size()) feed(collapser, decode_one(text, pos));
  collapser.finish();
  return out;
}

std::size_t normalize_arabic(std::basic_string_view<unsigned char> text, unsigned char* out) {
  return normalize_units(text.data(), text.size(), out);
}
std::size_t normalize_arabic(std::u16string_view text, char16_t* out) {
  return normalize_units(text.data(), text.size(), out);
}
std::size_t normalize_arabic(std::u32string_view text, char32_t* out) {
  return normalize_units(text.data(), text.size(), out);
}

std::string collapse_repeats(std::u32string_view cps) {
  std::string out;
  out.reserve(cps.size() * 2);
  Collapser<Utf8Sink> collapser{Utf8Sink(out)};
  for (char32_t cp : cps) collapser.push(cp);
  collapser.finish();
  return out;
}

}  // namespace kelvora
