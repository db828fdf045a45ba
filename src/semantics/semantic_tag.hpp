// The fourteen semantic tags.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kelvora {

enum class SemanticTag : std::uint8_t {
  Punct,
  Email,
  Url,
  Phone,
  Percent,
  Decimal,
  Cardinal,
  Date,
  Time,
  Money,
  Measure,
  Address,
  Ordinal,
  Fraction,
};

inline constexpr std::size_t kSemanticTagCount = 14;  // Punct .. Fraction, numbered from 0

// "PUNCT", "EMAIL", ... as callers see them.
std::string_view tag_name(SemanticTag tag) noexcept;

using OptionalTag = std::optional<SemanticTag>;

}  // namespace kelvora
