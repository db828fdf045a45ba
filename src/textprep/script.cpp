#include "textprep/script.hpp"

#include <cstddef>
#include <string>

#include "common/unicode_props.hpp"
#include "common/utf8.hpp"
#include "textprep/arabic.hpp"
#include "textprep/arabizi.hpp"

namespace kelvora {

namespace {

// Shares of ASCII letters among the counted letters: below the first a text is Arabic, above
// the second Latin. Both comparisons are strict, so a share equal to a threshold is mixed.
constexpr double kArabicBelow = 0.15;
constexpr double kLatinAbove = 0.85;

}  // namespace

std::string_view script_name(Script s) noexcept {
  switch (s) {
    case Script::Arabic: return "arabic";
    case Script::Latin: return "latin";
    case Script::Mixed: return "mixed";
    case Script::Unknown: return "unknown";
  }
  return "unknown";
}

Script detect_script(std::string_view text) noexcept {
  // Only the Arabic blocks and the 52 ASCII letters count; digits, white space, punctuation
  // and accented Latin letters are neutral.
  std::size_t arabic = 0;
  std::size_t latin = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char32_t cp = decode_one(text, pos);
    if (is_arabic_char(cp)) {
      ++arabic;
    } else if (is_ascii_letter(cp)) {
      ++latin;
    }
  }
  if (arabic == 0 && latin == 0) return Script::Unknown;
  if (latin == 0) return Script::Arabic;
  if (arabic == 0) return Script::Latin;
  const double share = static_cast<double>(latin) / static_cast<double>(arabic + latin);
  if (share < kArabicBelow) return Script::Arabic;
  if (share > kLatinAbove) return Script::Latin;
  return Script::Mixed;
}

NormalizeResult normalize(std::string_view text) {
  const Script script = detect_script(text);
  switch (script) {
    case Script::Latin:
      // Not normalized afterwards: table spellings keep their hamza forms.
      return {arabizi_to_arabic(text), script, "arabizi_to_arabic"};
    case Script::Mixed:
      return {normalize_arabic(arabizi_to_arabic(text)), script, "mixed"};
    case Script::Arabic:
      return {normalize_arabic(text), script, "normalize_arabic"};
    case Script::Unknown:
      break;
  }
  // No letters at all: returned as given, untrimmed.
  return {std::string(text), Script::Unknown, "none"};
}

}  // namespace kelvora
