/*
 * Checks that the tokens of any input are non-empty, in order, non-overlapping and inside the
 * text, counting offsets and lengths in code points, not bytes.
 */
#include "common/utf8.hpp"
#include "fuzz_common.hpp"
#include "tokenizer/tokenizer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz_text(data, size);
  const std::size_t n = kelvora::count_code_points(text);
  std::size_t end = 0;
  for (const kelvora::Token& t : kelvora::tokenize(text)) {
    FUZZ_CHECK(!t.text.empty());
    FUZZ_CHECK(t.char_offset >= end);
    end = t.char_offset + kelvora::count_code_points(t.text);
    FUZZ_CHECK(end <= n);
  }
  return 0;
}
