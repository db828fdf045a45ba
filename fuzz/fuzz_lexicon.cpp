#include "common/internal_error.hpp"
#include "fuzz_common.hpp"
#include "lexicon/lexicon.hpp"
#include "router/word_analysis.hpp"

// Documents either load or fail with InternalError; words of any bytes are analysed.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz_text(data, size);
  try {
    kelvora::parse_lexicon(text);
  } catch (const kelvora::InternalError&) {
  }
  const kelvora::TokenAnalysis a = kelvora::analyze_word(kelvora::lexicon(), text, false, false);
  FUZZ_CHECK(a.token == text);
  FUZZ_CHECK(a.entries.empty() == (a.confidence == 0.0));
  return 0;
}
