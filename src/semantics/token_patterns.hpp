// Pieces of the token patterns (token_patterns.cpp) that their unit tests check on their own.
// Not part of the semantic tagger's interface (tagger.hpp): nothing outside the subsystem and
// its tests includes this.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvora {

// Arabic-Indic digits U+0660..U+0669 replaced by their ASCII twins, everything else copied.
std::string to_ascii_digits(std::string_view s);
// ASCII digits after an optional '+', as a 32-bit value; nullopt when anything else is there
// or the value does not fit.
std::optional<std::uint32_t> parse_unsigned(std::string_view s) noexcept;
// "YYYY-YYYY": one dash, a year in 1800..2100 before it, four digits after it, white space
// around either allowed.
bool is_year_range(std::string_view s);

}  // namespace kelvora
