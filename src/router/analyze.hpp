// The choices of the analyze entry point.
#pragma once

#include <optional>
#include <string_view>

namespace kelvora {

enum class AnalyzeMode { Full, Compact, CodeSwitch, Ner };

// "full", "compact", "codeswitch", "ner", compared exactly; anything else (or no mode) is Full.
constexpr AnalyzeMode parse_analyze_mode(std::optional<std::string_view> mode) noexcept {
  if (!mode) return AnalyzeMode::Full;
  if (*mode == "compact") return AnalyzeMode::Compact;
  if (*mode == "codeswitch") return AnalyzeMode::CodeSwitch;
  if (*mode == "ner") return AnalyzeMode::Ner;
  return AnalyzeMode::Full;
}

}  // namespace kelvora
