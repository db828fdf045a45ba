/*
 * Runs one arbitrary phrase through code-switch labelling and entity recognition, aborting when
 * the language shares or the entities' token positions are inconsistent.
 */
#include "codeswitch/codeswitch.hpp"
#include "fuzz_common.hpp"
#include "ner_mod/ner.hpp"

// The phrase-level analyses: code-switch labels and entities, which route the phrase.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view phrase = fuzz_text(data, size);
  const kelvora::Lexicon& lex = kelvora::lexicon();
  const kelvora::CodeSwitchResult cs = kelvora::detect_code_switch(lex, phrase);
  double total = 0.0;
  for (double s : cs.stats) total += s;
  // Each share is rounded to two decimals, so the eight together can miss 100 by a few hundredths.
  FUZZ_CHECK(cs.tokens.empty() ? total == 0.0 : (total > 99.9 && total < 100.1));
  const kelvora::NerResult ner = kelvora::recognize_entities(lex, phrase, {});
  std::size_t next = 0;
  for (const kelvora::Entity& e : ner.entities) {
    FUZZ_CHECK(!e.token_indices.empty() && e.token_indices.front() >= next);
    next = e.token_indices.back() + 1;
    FUZZ_CHECK(next <= ner.tokens.size());
  }
  return 0;
}
