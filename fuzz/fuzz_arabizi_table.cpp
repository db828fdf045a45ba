#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_common.hpp"
#include "textprep/arabizi.hpp"
#include "tokenizer/tokenizer.hpp"

// The Arabizi table reader on any text, and transliteration through the table it reads: the
// built-in table is only one document, the reader and the rewriting must hold for any other.
// A key that is one lower-case word takes the table's spelling.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz_text(data, size);
  const kelvora::ArabiziMap table = kelvora::parse_arabizi_map(text);
  std::size_t budget = 64;  // keys per input, so one large table does not stall the run
  for (const auto& [key, value] : table) {
    if (budget-- == 0) break;
    const std::string spelled = kelvora::arabizi_to_arabic(key, table);
    const bool lower =
        std::none_of(key.begin(), key.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    const std::vector<kelvora::Token> tokens = kelvora::tokenize(key);
    if (lower && tokens.size() == 1 && !tokens[0].is_punct && tokens[0].text == key) {
      FUZZ_CHECK(spelled == value);
    }
  }
  kelvora::arabizi_to_arabic(text, table);
  return 0;
}
