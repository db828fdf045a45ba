// tag_semantics: the token patterns, then one left-to-right pass of context rules.
//
// The context pass works in place on the tag list, so a rule sees what earlier rules did to
// earlier tokens (a number word tagged CARDINAL a moment ago counts as a number for the money
// word after it) and may retag the token before or after its trigger word. The first rule whose
// trigger matches owns the token even when it ends up tagging nothing: that is what keeps the
// four hour words that are also ordinals from ever becoming ORDINAL, and "سنتيم" MONEY.

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "semantics/semantic_vocab.hpp"
#include "semantics/tagger.hpp"

namespace kelvora {

namespace {

using Tag = SemanticTag;
namespace L = semantic_lists;

constexpr bool is_numeric(OptionalTag t) noexcept {
  return t == Tag::Cardinal || t == Tag::Decimal;
}

// One untagged token against the rules, in their order. Returns as soon as a rule's trigger
// holds, whether or not it tagged anything.
void apply_rules(std::span<const std::string_view> tokens, std::vector<OptionalTag>& tags,
                 std::size_t i, const SemanticWordSets& sets) {
  const std::string_view w = tokens[i];
  const bool has_prev = i > 0;
  const bool has_next = i + 1 < tokens.size();
  OptionalTag prev;
  if (has_prev) prev = tags[i - 1];
  auto set_prev = [&](Tag t) { tags[i - 1] = t; };
  // Every list question about w, answered by one lookup.
  const WordListMask in = sets.lists_of(w);
  const auto is_in = [in](WordList list) { return (in & bit(list)) != 0; };

  if (is_in(WordList::TimeUnit)) {
    tags[i] = Tag::Time;
    if (is_numeric(prev) || prev == Tag::Fraction) set_prev(Tag::Time);
    return;
  }
  if (L::is_one_of(L::kLinkWords, w)) {
    if (has_prev && has_next && is_numeric(prev) &&
        sets.contains(WordList::DayPart, tokens[i + 1])) {
      set_prev(Tag::Time);
      tags[i] = Tag::Time;
      tags[i + 1] = Tag::Time;
    }
    return;
  }
  if (is_in(WordList::DDayPart)) {
    tags[i] = Tag::Time;
    if (is_numeric(prev)) set_prev(Tag::Time);
    return;
  }
  if (is_in(WordList::DayPart)) {
    if (is_numeric(prev)) {
      set_prev(Tag::Time);
      tags[i] = Tag::Time;
    }
    return;
  }
  if (w == L::kMidpointWord) {
    if (has_next && L::is_one_of(L::kMidpointComplements, tokens[i + 1])) {
      tags[i] = Tag::Time;
      tags[i + 1] = Tag::Time;
    }
    return;
  }
  if (L::is_one_of(L::kHourHeadWords, w)) {
    // Reads the next token's tag before the pass reaches it: only digits, tagged by the
    // patterns, count here, not a number word.
    if (has_next && is_numeric(tags[i + 1])) {
      tags[i] = Tag::Time;
      tags[i + 1] = Tag::Time;
    }
    return;
  }
  if (is_in(WordList::Hour)) {
    bool clock = !has_prev || L::is_one_of(L::kHourPrepositions, tokens[i - 1]);
    if (!clock && has_next) {
      const std::string_view next = tokens[i + 1];
      clock = L::is_one_of(L::kLinkWords, next) || L::is_one_of(L::kHourFractionWords, next) ||
              (sets.lists_of(next) & (bit(WordList::DayPart) | bit(WordList::DDayPart))) != 0;
    }
    if (clock) tags[i] = Tag::Time;
    return;
  }
  if (has_prev && (prev == Tag::Time || is_numeric(prev)) &&
      L::is_one_of(L::kHourFractionWords, w)) {
    set_prev(Tag::Time);
    tags[i] = Tag::Time;
    return;
  }
  if (is_in(WordList::Money)) {
    tags[i] = Tag::Money;
    if (is_numeric(prev)) set_prev(Tag::Money);
    return;
  }
  if (is_in(WordList::Unit)) {
    tags[i] = Tag::Measure;
    if (is_numeric(prev)) set_prev(Tag::Measure);
    return;
  }
  if (is_in(WordList::Duration)) {
    if (is_numeric(prev)) {
      set_prev(Tag::Date);
      tags[i] = Tag::Date;
    }
    return;
  }
  if (is_in(WordList::Date)) {
    tags[i] = Tag::Date;
    if (prev == Tag::Cardinal) set_prev(Tag::Date);  // a decimal is no day of the month
    return;
  }
  if (is_in(WordList::Address)) {
    tags[i] = Tag::Address;
  } else if (is_in(WordList::Ordinal)) {
    tags[i] = Tag::Ordinal;
  } else if (is_in(WordList::Fraction)) {
    tags[i] = Tag::Fraction;
  } else if (is_in(WordList::Number)) {
    tags[i] = Tag::Cardinal;
  }
}

}  // namespace

std::vector<OptionalTag> tag_semantics(std::span<const std::string_view> tokens) {
  const std::size_t n = tokens.size();
  std::vector<OptionalTag> tags(n);
  if (n == 0) return tags;
  const SemanticWordSets& sets = semantic_word_sets();

  for (std::size_t i = 0; i < n; ++i) tags[i] = classify_token(tokens[i]);

  // A token tagged by the patterns, or by a rule for an earlier token, is left alone.
  for (std::size_t i = 0; i < n; ++i) {
    if (!tags[i]) apply_rules(tokens, tags, i, sets);
  }
  return tags;
}

}  // namespace kelvora
