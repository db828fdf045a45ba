#include <string_view>

#include "fuzz_common.hpp"
#include "ner_mod/gazetteer.hpp"
#include "ner_mod/rule_words.hpp"
#include "ner_mod/vocabulary.hpp"

// The gazetteer loaders on any text, and the word tests on what they load. The input up to
// its first NUL byte is the first-names document, the rest the places document; the whole
// input is also read as a groups document and tested as a word against the built-in tables,
// where the facts the entity rules read must agree with the word tests (the first document's
// text standing for a base form).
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

  const std::uint32_t facts = ner::rule_words().facts_of(text, first);
  const auto has = [facts](std::uint32_t bit) { return (facts & bit) != 0; };
  const bool stripped = first != text;
  FUZZ_CHECK(has(ner::kFirstNameToken) == ner::is_first_name(text, first));
  FUZZ_CHECK(has(ner::kPlaceToken) == (ner::is_place(text) || (stripped && ner::is_place(first))));
  FUZZ_CHECK(has(ner::kGroupToken) ==
             (ner::is_group_word(text) || (stripped && ner::is_group_word(first))));
  FUZZ_CHECK(has(ner::kBoundaryToken) == ner::is_boundary_word(text));
  FUZZ_CHECK(has(ner::kTitleToken) == ner::is_title_trigger(text, first));
  FUZZ_CHECK(has(ner::kStreetToken) == ner::is_street_trigger(text, first));
  FUZZ_CHECK(has(ner::kFacilityToken) == ner::is_facility_trigger(text, first));
  FUZZ_CHECK(has(ner::kAffixedToken) == stripped);
  return 0;
}
