#include <string_view>
#include <vector>

#include "fuzz_common.hpp"
#include "semantics/tagger.hpp"

// The input split at NUL bytes is a list of token texts.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz_text(data, size);
  std::vector<std::string_view> tokens;
  std::size_t start = 0;
  for (std::size_t k = 0; k <= text.size(); ++k) {
    if (k == text.size() || text[k] == '\0') {
      tokens.push_back(text.substr(start, k - start));
      start = k + 1;
    }
  }
  FUZZ_CHECK(kelvora::tag_semantics(tokens).size() == tokens.size());
  return 0;
}
