// The gazetteers: first names, places, and group words (nationalities, languages, religions),
// parsed from the embedded documents of data/ once per process, and the word tests on them.
//
// Entries are used exactly as written. A document that does not have the expected shape gives
// empty sets, silently: the rules that read them then label nothing.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>

#include "lexicon/lexicon.hpp"

namespace kelvora::ner {

// A set of strings that can be probed with a std::string_view without a copy.
using WordSet = std::unordered_set<std::string, TransparentStringHash, std::equal_to<>>;

struct NameGazetteer {
  WordSet first_names;
  WordSet places;
  // Every place that begins with the article, without it: "is 'ال' + rest a place?" becomes a
  // plain probe with rest, no concatenation needed.
  WordSet places_after_article;
  // Byte length of the longest place written as several words; a run of tokens longer than
  // this cannot be one, so it is never joined.
  std::size_t longest_multiword_place = 0;
};

struct GroupGazetteer {
  WordSet nationalities;
  WordSet languages;
  WordSet religions;
};

inline constexpr std::array<std::string_view, 5> kNamePrefixes{"و", "ال", "ل", "ف", "ب"};
inline constexpr std::array<std::string_view, 11> kPlacePrefixes{
    "لل", "فال", "بال", "وال", "كال", "مال", "ال", "ل", "ف", "ب", "و"};
inline constexpr std::array<std::string_view, 11> kGroupPrefixes{
    "بال", "لال", "فال", "وال", "كال", "مال", "ال", "ل", "ف", "ب", "و"};

// A JSON array of strings (whitespace around it allowed) as a set; empty when the text is
// anything else.
WordSet parse_string_array(std::string_view json);

// Parsers of the document texts; they take the text so that any document can be fed in.
NameGazetteer load_name_gazetteer(std::string_view first_names_json,
                                  std::string_view places_json);
// An object with the arrays "nationalities", "languages" and "religions"; when it is not,
// all three sets are empty.
GroupGazetteer load_group_gazetteer(std::string_view groups_json);

// The built-in gazetteers, parsed on first use (thread-safe: one caller builds, concurrent
// callers wait for it).
const NameGazetteer& name_gazetteer();
const GroupGazetteer& group_gazetteer();

// text or base is a first name, directly or after removing one name prefix.
bool is_first_name(const NameGazetteer& g, std::string_view text, std::string_view base);
// The word is a place, directly, or after removing one place prefix, with or without the
// article put back in its place.
bool is_place(const NameGazetteer& g, std::string_view word);
// The word is a group word, directly or after removing one group prefix (no article put back).
bool is_group_word(const GroupGazetteer& g, std::string_view word);

inline bool is_first_name(std::string_view text, std::string_view base) {
  return is_first_name(name_gazetteer(), text, base);
}
inline bool is_place(std::string_view word) { return is_place(name_gazetteer(), word); }
inline bool is_group_word(std::string_view word) { return is_group_word(group_gazetteer(), word); }

}  // namespace kelvora::ner
