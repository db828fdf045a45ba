// Social-media text made ready for the tokenizer, with a map back to the original.
//
// Comments arrive with HTML entities (&amp;, &#39;), line breaks written as <br>, and emoji
// glued to words (zwin😍). clean_social_text decodes the entities, turns <br> into a space and
// puts a space on each side of every emoji sequence, so that the tokenizer sees words, and
// emoji become tokens of their own. Every code point of the cleaned text remembers the
// stretch of the original it came from, so any span of the cleaned text maps back to the
// original text exactly.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lexicon/lexicon.hpp"  // TransparentStringHash

namespace kelvora::pipeline {

using EntityTable =
    std::unordered_map<std::string, std::string, TransparentStringHash, std::equal_to<>>;

struct CleanText {
  std::string text;                // the cleaned text, UTF-8
  std::vector<std::size_t> begin;  // per cleaned code point: first original code point
  std::vector<std::size_t> end;    // per cleaned code point: one past its last original one
  std::size_t original_size = 0;   // code points of the original text
  bool unchanged = false;  // nothing to clean: text is the original, and the map the identity

  // The original code-point span of the cleaned code points [first, last).
  std::size_t original_begin(std::size_t first) const noexcept {
    if (unchanged) return first;
    return first < begin.size() ? begin[first] : original_size;
  }
  std::size_t original_end(std::size_t last) const noexcept {
    if (unchanged) return last;
    return last == 0 ? 0 : end[last - 1];
  }
};

// entities: named and numeric character references are decoded; &name; not in the table
// stays as written.
CleanText clean_social_text(std::string_view original, const EntityTable& entities);

// A code point that starts or continues an emoji sequence (pictographs, skin tones, the
// variation selector and the zero-width joiner between pictographs, regional indicators).
bool is_emoji_part(char32_t cp) noexcept;

}  // namespace kelvora::pipeline
