// Arabizi transliteration: Darija in Latin letters (with 3, 7, 9 ... for Arabic sounds)
// rewritten in Arabic script, word by word, through the built-in table of common words and,
// for other words, letter rules. Never fails.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "common/string_hash.hpp"

namespace kelvora {

using ArabiziMap =
    std::unordered_map<std::string, std::string, TransparentStringHash, std::equal_to<>>;

// Reads a table document: a JSON object of string members. A text that does not parse, or
// whose root is not an object, gives an empty map; members whose value is not a string are
// skipped; a later duplicate key replaces an earlier one.
ArabiziMap parse_arabizi_map(std::string_view json);

// The built-in table, built on first use (thread-safe).
const ArabiziMap& arabizi_map();

std::string arabizi_to_arabic(std::string_view text, const ArabiziMap& table);
std::string arabizi_to_arabic(std::string_view text);  // with the built-in table
// One word token, lower-cased, as arabizi_to_arabic writes it: its table value, the word
// itself for addresses and numeric data, else its letters spelled out. For a caller that has
// tokenized already.
std::string arabizi_word_to_arabic(std::string_view word, const ArabiziMap& table);

}  // namespace kelvora
