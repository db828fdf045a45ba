#include <string_view>

#include "fuzz_common.hpp"
#include "ner_mod/gazetteer.hpp"
#include "ner_mod/rule_words.hpp"

// The gazetteer loaders on any text, and the entity rules' word facts on what they load. The
// input up to its first NUL byte is the first-names document, the rest the places document;
// the whole input is also read as a groups document, and given as a token (with the first
// document's text as its base form) to the facts of the loaded and of the built-in lists.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace ner = kelvora::ner;
  const std::string_view text = fuzz_text(data, size);
  const std::size_t nul = text.find('\0');
  const std::string_view first = text.substr(0, nul);
  const std::string_view rest = nul == std::string_view::npos ? "" : text.substr(nul + 1);

  const ner::NameGazetteer names = ner::load_name_gazetteer(first, rest);
  for (const std::string& head : names.multiword_heads) {
    FUZZ_CHECK(head.size() < names.longest_multiword_place);
  }
  const ner::GroupGazetteer groups = ner::load_group_gazetteer(text);
  FUZZ_CHECK(groups.any.size() <= groups.nationalities.size() + groups.languages.size() +
                                      groups.religions.size());

  // Every loaded entry answers for its list, and with one of its list's prefixes in front.
  const ner::RuleWords words(names, groups);
  const auto has = [&words](std::string_view w, std::uint32_t bit) {
    return (words.facts_of(w, w) & bit) != 0;
  };
  for (const std::string& name : names.first_names) {
    FUZZ_CHECK(has(name, ner::kFirstNameToken));
    FUZZ_CHECK(has(std::string(ner::kNamePrefixes[0]) + name, ner::kFirstNameToken));
  }
  for (const std::string& place : names.places) FUZZ_CHECK(has(place, ner::kPlaceToken));
  for (const std::string& word : groups.any) {
    FUZZ_CHECK(has(word, ner::kGroupToken));
    FUZZ_CHECK(has(std::string(ner::kGroupPrefixes[0]) + word, ner::kGroupToken));
  }

  // Any text and base form: the facts that only the text gives do not depend on the base form,
  // and the token is affixed exactly when the two differ.
  for (const ner::RuleWords* w : {&words, &ner::rule_words()}) {
    const std::uint32_t token = w->facts_of(text, first);
    const std::uint32_t text_alone = w->facts_of(text, text);
    constexpr std::uint32_t kTextOnly = ner::kBoundaryToken | ner::kConnectorToken | ner::kLocativeToken;
    FUZZ_CHECK(((token & ner::kAffixedToken) != 0) == (first != text));
    FUZZ_CHECK((token & kTextOnly) == (text_alone & kTextOnly));
  }
  return 0;
}
