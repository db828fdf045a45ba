/*
 * Feeds arbitrary bytes to the text preparation functions; only Arabic normalization has its
 * result checked, the other calls just have to return normally.
 */
#include "fuzz_common.hpp"
#include "textprep/arabic.hpp"
#include "textprep/arabizi.hpp"
#include "textprep/script.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz_text(data, size);
  const std::string once = kelvora::normalize_arabic(text);
  FUZZ_CHECK(kelvora::normalize_arabic(once) == once);  // a normal form is stable
  kelvora::normalize(text);
  kelvora::arabizi_to_arabic(text);
  kelvora::parse_arabizi_map(text);
  return 0;
}
