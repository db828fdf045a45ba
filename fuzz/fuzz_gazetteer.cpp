#include <string_view>

#include "fuzz_common.hpp"
#include "ner_mod/gazetteer.hpp"

// The gazetteer loaders on any text, and the word tests on what they load. The input up to
// its first NUL byte is the first-names document, the rest the places document; the whole
// input is also read as a groups document and tested as a word against the built-in tables.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace ner = kelvora::ner;
  const std::string_view text = fuzz_text(data, size);
  const std::size_t nul = text.find('\0');
  const std::string_view first = text.substr(0, nul);
  const std::string_view rest = nul == std::string_view::npos ? "" : text.substr(nul + 1);

  const ner::NameGazetteer names = ner::load_name_gazetteer(first, rest);
  for (const std::string& name : names.first_names) {
    FUZZ_CHECK(ner::is_first_name(names, name, name));
  }
  for (const std::string& place : names.places) FUZZ_CHECK(ner::is_place(names, place));
  for (const std::string& head : names.multiword_heads) {
    FUZZ_CHECK(head.size() < names.longest_multiword_place);
  }

  const ner::GroupGazetteer groups = ner::load_group_gazetteer(text);
  FUZZ_CHECK(groups.any.size() <= groups.nationalities.size() + groups.languages.size() +
                                      groups.religions.size());
  for (const std::string& word : groups.any) FUZZ_CHECK(ner::is_group_word(groups, word));

  ner::is_first_name(text, first);
  ner::is_place(text);
  ner::is_group_word(text);
  return 0;
}
