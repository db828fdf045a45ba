// Semantic tagging: one optional tag per token of a phrase.
//
// classify_token looks at one token alone (punctuation, e-mail, URL, phone, percent, year,
// year range, decimal, cardinal, clock time, decade, digits + part of day); tag_semantics runs
// it over every token and then applies the context rules over the word lists (money, measures,
// times, dates, durations, ordinals, fractions, number words). Pure apart from the one-time
// build of the word sets; never fails; the output has exactly one entry per input token.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "semantics/semantic_tag.hpp"

namespace kelvora {

OptionalTag classify_token(std::string_view token);

std::vector<OptionalTag> tag_semantics(std::span<const std::string_view> tokens);
// The same, written into tags, which holds one element per token (whatever it held before is
// overwritten), for a caller that keeps the tags in storage of its own.
void tag_semantics(std::span<const std::string_view> tokens, std::span<OptionalTag> tags);

}  // namespace kelvora
