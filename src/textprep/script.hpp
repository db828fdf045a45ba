// Script detection and the combined normalize record.
#pragma once

#include <string>
#include <string_view>

namespace kelvora {

enum class Script { Arabic, Latin, Mixed, Unknown };

std::string_view script_name(Script s) noexcept;  // "arabic", "latin", "mixed", "unknown"

Script detect_script(std::string_view text) noexcept;

struct NormalizeResult {
  std::string normalized;
  Script script;
  std::string_view method;  // "normalize_arabic", "arabizi_to_arabic", "mixed", "none"
};

NormalizeResult normalize(std::string_view text);

}  // namespace kelvora
