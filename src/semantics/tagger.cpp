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

#include "common/string_hash.hpp"
#include "semantics/semantic_vocab.hpp"
#include "semantics/tagger.hpp"

namespace kelvora {

namespace {

using Tag = SemanticTag;
namespace L = semantic_lists;

constexpr bool is_numeric(OptionalTag t) noexcept {
  return t == Tag::Cardinal || t == Tag::Decimal;
}

// What a context rule sees of one untagged token: the token, its neighbours, the tags so far
// (which it may change before, at and after the token) and the lists the token is in.
struct Site {
  std::span<const std::string_view> tokens;
  std::span<OptionalTag> tags;
  std::size_t i;
  const SemanticWordSets& sets;
  std::string_view w;
  WordListMask in;   // every list question about w, answered by one lookup
  bool has_prev;
  bool has_next;
  OptionalTag prev;  // the previous token's tag when the rules began on this token

  bool is_in(WordList list) const noexcept { return (in & bit(list)) != 0; }
  std::string_view next() const noexcept { return tokens[i + 1]; }
  void tag(Tag t) const noexcept { tags[i] = t; }
  void tag_prev(Tag t) const noexcept { tags[i - 1] = t; }
  void tag_next(Tag t) const noexcept { tags[i + 1] = t; }
};

// One context rule: the first row whose trigger holds owns the token, whether or not its
// action then tags anything.
struct Rule {
  bool (*triggers)(const Site&);
  void (*act)(const Site&);
};

template <WordList List>
bool in_list(const Site& s) noexcept { return s.is_in(List); }

template <Tag T>
void tag_only(const Site& s) noexcept { s.tag(T); }

// The rows in their order.
constexpr Rule kRules[] = {
    // A time unit is TIME, and so is a number or fraction before it.
    {in_list<WordList::TimeUnit>,
     [](const Site& s) {
       s.tag(Tag::Time);
       if (is_numeric(s.prev) || s.prev == Tag::Fraction) s.tag_prev(Tag::Time);
     }},
    // number + link word + part of the day: all three TIME.
    {[](const Site& s) { return L::is_one_of(L::kLinkWords, s.w); },
     [](const Site& s) {
       if (s.has_prev && s.has_next && is_numeric(s.prev) &&
           s.sets.contains(WordList::DayPart, s.next())) {
         s.tag_prev(Tag::Time);
         s.tag(Tag::Time);
         s.tag_next(Tag::Time);
       }
     }},
    // "د" + part of the day is TIME, and a number before it too.
    {in_list<WordList::DDayPart>,
     [](const Site& s) {
       s.tag(Tag::Time);
       if (is_numeric(s.prev)) s.tag_prev(Tag::Time);
     }},
    // A part of the day after a number: both TIME.
    {in_list<WordList::DayPart>,
     [](const Site& s) {
       if (is_numeric(s.prev)) {
         s.tag_prev(Tag::Time);
         s.tag(Tag::Time);
       }
     }},
    // The midpoint word before one of its complements: both TIME.
    {[](const Site& s) { return s.w == L::kMidpointWord; },
     [](const Site& s) {
       if (s.has_next && L::is_one_of(L::kMidpointComplements, s.next())) {
         s.tag(Tag::Time);
         s.tag_next(Tag::Time);
       }
     }},
    // An hour head word before digits: both TIME. It reads the next token's tag before the
    // pass reaches it: only digits, tagged by the patterns, count here, not a number word.
    {[](const Site& s) { return L::is_one_of(L::kHourHeadWords, s.w); },
     [](const Site& s) {
       if (s.has_next && is_numeric(s.tags[s.i + 1])) {
         s.tag(Tag::Time);
         s.tag_next(Tag::Time);
       }
     }},
    // An hour word is TIME at the start, after an hour preposition, or before a link word, an
    // hour fraction or a part of the day.
    {in_list<WordList::Hour>,
     [](const Site& s) {
       bool clock = !s.has_prev || L::is_one_of(L::kHourPrepositions, s.tokens[s.i - 1]);
       if (!clock && s.has_next) {
         const std::string_view next = s.next();
         clock = L::is_one_of(L::kLinkWords, next) || L::is_one_of(L::kHourFractionWords, next) ||
                 (s.sets.lists_of(next) & (bit(WordList::DayPart) | bit(WordList::DDayPart))) != 0;
       }
       if (clock) s.tag(Tag::Time);
     }},
    // An hour fraction after a time or a number: both TIME.
    {[](const Site& s) {
       return s.has_prev && (s.prev == Tag::Time || is_numeric(s.prev)) &&
              L::is_one_of(L::kHourFractionWords, s.w);
     },
     [](const Site& s) {
       s.tag_prev(Tag::Time);
       s.tag(Tag::Time);
     }},
    // A money word is MONEY, and so is a number before it.
    {in_list<WordList::Money>,
     [](const Site& s) {
       s.tag(Tag::Money);
       if (is_numeric(s.prev)) s.tag_prev(Tag::Money);
     }},
    // A unit is MEASURE, and so is a number before it.
    {in_list<WordList::Unit>,
     [](const Site& s) {
       s.tag(Tag::Measure);
       if (is_numeric(s.prev)) s.tag_prev(Tag::Measure);
     }},
    // A duration after a number: both DATE.
    {in_list<WordList::Duration>,
     [](const Site& s) {
       if (is_numeric(s.prev)) {
         s.tag_prev(Tag::Date);
         s.tag(Tag::Date);
       }
     }},
    // A date word is DATE, and so is a cardinal before it (a decimal is no day of the month).
    {in_list<WordList::Date>,
     [](const Site& s) {
       s.tag(Tag::Date);
       if (s.prev == Tag::Cardinal) s.tag_prev(Tag::Date);
     }},
    // Words that are tags by themselves.
    {in_list<WordList::Address>, tag_only<Tag::Address>},
    {in_list<WordList::Ordinal>, tag_only<Tag::Ordinal>},
    {in_list<WordList::Fraction>, tag_only<Tag::Fraction>},
    {in_list<WordList::Number>, tag_only<Tag::Cardinal>},
};

// The words that trigger a row by themselves rather than through a list of the word sets:
// a token in no list and not among these triggers no row, which is most tokens.
constexpr SmallKeyFilter kWordTriggers = [] {
  SmallKeyFilter f;
  for (std::string_view w : L::kLinkWords) f.add(w);
  for (std::string_view w : L::kHourHeadWords) f.add(w);
  for (std::string_view w : L::kHourFractionWords) f.add(w);
  f.add(L::kMidpointWord);
  return f;
}();

// One untagged token against the rules, in their order.
void apply_rules(std::span<const std::string_view> tokens, std::span<OptionalTag> tags,
                 std::size_t i, const SemanticWordSets& sets) {
  const Site site{tokens,
                  tags,
                  i,
                  sets,
                  tokens[i],
                  sets.lists_of(tokens[i]),
                  i > 0,
                  i + 1 < tokens.size(),
                  i > 0 ? tags[i - 1] : OptionalTag()};
  if (site.in == 0 && !kWordTriggers.may_contain(site.w)) return;
  for (const Rule& rule : kRules) {
    if (rule.triggers(site)) {
      rule.act(site);
      return;
    }
  }
}

}  // namespace

std::vector<OptionalTag> tag_semantics(std::span<const std::string_view> tokens) {
  std::vector<OptionalTag> tags(tokens.size());
  tag_semantics(tokens, tags);
  return tags;
}

void tag_semantics(std::span<const std::string_view> tokens, std::span<OptionalTag> tags) {
  const std::size_t n = tokens.size();
  if (n == 0) return;
  const SemanticWordSets& sets = semantic_word_sets();

  for (std::size_t i = 0; i < n; ++i) tags[i] = classify_token(tokens[i]);

  // A token tagged by the patterns, or by a rule for an earlier token, is left alone.
  for (std::size_t i = 0; i < n; ++i) {
    if (!tags[i]) apply_rules(tokens, tags, i, sets);
  }
}

}  // namespace kelvora
