// The gazetteers: first names, places, and group words (nationalities, languages, religions),
// parsed from the embedded documents of data/ once per process.
//
// Entries are used exactly as written. A document that does not have the expected shape gives
// empty sets, silently: the rules that read them then label nothing.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>

#include "common/string_hash.hpp"
#include "lexicon/lexicon.hpp"

namespace kelvora::ner {

// A set of strings probed with a std::string_view, without a copy. A shape filter in front
// of the hash table turns away most words that are not in it before they are hashed.
class WordSet {
 public:
  void insert(std::string_view word) {
    filter_.add(word);
    words_.emplace(word);
  }
  bool contains(std::string_view word) const {
    return filter_.may_contain(word) && words_.find(word) != words_.end();
  }
  std::size_t size() const noexcept { return words_.size(); }
  bool empty() const noexcept { return words_.empty(); }
  auto begin() const noexcept { return words_.begin(); }
  auto end() const noexcept { return words_.end(); }

 private:
  KeyFilter filter_;
  std::unordered_set<std::string, TransparentStringHash, std::equal_to<>> words_;
};

struct NameGazetteer {
  WordSet first_names;
  WordSet places;
  // The places, and every place that begins with the article also without it: what may follow
  // a place prefix (للرباط is ل + الرباط, and also لل + رباط with the article put back).
  WordSet places_after_prefix;
  // The first words of the places written as several words, and the byte length of the
  // longest such place: a run of tokens is joined and looked up only when it could be one.
  WordSet multiword_heads;
  std::size_t longest_multiword_place = 0;
};

struct GroupGazetteer {
  WordSet nationalities;
  WordSet languages;
  WordSet religions;
  WordSet any;  // the three together: the word tests never ask which one holds a word
};

// The prefixes a gazetteer word may carry, one at most (rule_words.cpp lists every entry
// behind each of them). Three lists on purpose, none of them word analysis's clitic list
// (router/word_analysis.cpp): a first name takes only the conjunction, the article and three
// one-letter prepositions; a place also takes the prepositions fused with the article ("فال",
// "لل", ...); a group word takes "لال" where a place takes "لل".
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

}  // namespace kelvora::ner
