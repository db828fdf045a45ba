#include "router/word_analysis.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/affix.hpp"
#include "common/utf8.hpp"
#include "router/taa_marbuta.hpp"

namespace kelvora {

namespace {

// Clitic prefixes and suffixes, in the order they are tried. The order is part of the
// result: every matching prefix yields a candidate (so "فال" is tried before "ف"), and the
// first candidate that is a key wins. Not shared with the gazetteers' prefix lists
// (ner_mod/gazetteer.hpp) on purpose: those are other lists (no "م" or "ك" alone, "لال" for
// group words) whose tests accept any prefix that works, so for them order is no matter.
constexpr std::array<std::string_view, 13> kPrefixes = {
    "ال", "لل", "فال", "بال", "وال", "كال", "مال", "و", "ف", "ب", "ل", "م", "ك"};
constexpr std::array<std::string_view, 5> kSuffixes = {"هم", "ها", "ش", "ك", "ي"};

constexpr std::string_view kTaaMarbuta = "\xD8\xA9";  // U+0629
constexpr std::string_view kHeh = "\xD9\x87";         // U+0647
static_assert(kTaaMarbuta.size() == kHeh.size(), "the fold keeps every byte offset");

constexpr double kExact = 1.0;
constexpr double kFoldOnly = 0.95;
constexpr double kOneAffix = 0.85;
constexpr double kSecondPass = 0.7;

// True when s has at least n code points (counted as the shared UTF-8 decoder counts them);
// stops decoding once it knows.
bool has_at_least(std::string_view s, std::size_t n) noexcept {
  std::size_t pos = 0;
  std::size_t count = 0;
  while (count < n && pos < s.size()) {
    decode_one(s, pos);
    ++count;
  }
  return count >= n;
}

// The decoder never lets a multi-byte sequence swallow a lead byte such as D8, so a text
// whose last two bytes are D8 A9 ends in the code point U+0629, and only such a text does.
bool ends_in_taa_marbuta(std::string_view s) noexcept { return ends_with_bytes(s, kTaaMarbuta); }

// Holds the one folded stem being probed. The folded stem is the unfolded one with its last
// two bytes replaced, so it is rebuilt in place; the stack array serves every ordinary word
// and the string only ever grows for a very long one.
class FoldBuffer {
 public:
  // stem must end in U+0629.
  std::string_view fold(std::string_view stem) {
    char* out = small_.data();
    if (stem.size() > small_.size()) {
      large_.resize(stem.size());
      out = large_.data();
    }
    const std::size_t keep = stem.size() - kTaaMarbuta.size();
    stem.copy(out, keep);
    kHeh.copy(out + keep, kHeh.size());
    return {out, stem.size()};
  }

 private:
  std::array<char, 96> small_;
  std::string large_;
};

// The analyses below write the senses into a TokenAnalysis the entry point made, which
// starts as no match (no entries, no stem, confidence 0), and leave its token text to it.

// Candidates are probed in the order they are generated, which is the order of the
// candidate lists: the first key found is the first key in list order, so no list is kept.
// Bit k set: affix k of the table begins (prefixes) or ends (suffixes) the word. A word that
// does not begin (end) with an Arabic letter matches none, which rules out Latin words at once.
template <std::size_t N>
std::uint32_t prefix_mask(std::string_view word,
                          const std::array<std::string_view, N>& table) noexcept {
  if (!may_start_with_arabic_affix(word)) return 0;
  std::uint32_t mask = 0;
  for (std::size_t k = 0; k < N; ++k) mask |= std::uint32_t{starts_with_bytes(word, table[k])} << k;
  return mask;
}

template <std::size_t N>
std::uint32_t suffix_mask(std::string_view word,
                          const std::array<std::string_view, N>& table) noexcept {
  if (!may_end_with_arabic_affix(word)) return 0;
  std::uint32_t mask = 0;
  for (std::size_t k = 0; k < N; ++k) mask |= std::uint32_t{ends_with_bytes(word, table[k])} << k;
  return mask;
}

static_assert(all_arabic_block_letters(kPrefixes) && all_arabic_block_letters(kSuffixes),
              "the affix masks rule out words that do not begin or end with an Arabic letter");

// Writes the first candidate found into the analysis it was given, and nothing else.
class Search {
 public:
  Search(const Lexicon& lex, std::string_view word, TokenAnalysis& result)
      : lex_(lex), word_(word), prefixes_(prefix_mask(word, kPrefixes)),
        suffixes_(suffix_mask(word, kSuffixes)), result_(result) {}

  // No affix and no final taa marbuta: no candidate at all.
  bool has_candidates() const noexcept {
    return prefixes_ != 0 || suffixes_ != 0 || ends_in_taa_marbuta(word_);
  }

  bool try_stem(std::string_view stem, std::string_view prefix, std::string_view suffix,
                double confidence) {
    const auto entries = lex_.probe(stem);
    if (!entries) return false;
    result_.entries = *entries;
    StemMatch match;
    match.matched_stem = std::string(stem);
    if (!prefix.empty()) match.stripped_prefix = prefix;
    if (!suffix.empty()) match.stripped_suffix = suffix;
    match.normalized = prefix.empty() && suffix.empty();
    result_.stem = std::move(match);
    result_.confidence = confidence;
    return true;
  }

  bool first_pass() {
    if (ends_in_taa_marbuta(word_)) {
      if (try_stem(fold_.fold(word_), {}, {}, kFoldOnly)) return true;
    }
    for (std::size_t k = 0; k < kPrefixes.size(); ++k) {
      if (!(prefixes_ >> k & 1)) continue;
      const std::string_view prefix = kPrefixes[k];
      const std::string_view rest = word_.substr(prefix.size());
      if (has_at_least(rest, 2) && try_stem(rest, prefix, {}, kOneAffix)) return true;
    }
    for (std::size_t k = 0; k < kSuffixes.size(); ++k) {
      if (!(suffixes_ >> k & 1)) continue;
      const std::string_view suffix = kSuffixes[k];
      const std::string_view rest = word_.substr(0, word_.size() - suffix.size());
      if (has_at_least(rest, 2) && try_stem(rest, {}, suffix, kOneAffix)) return true;
    }
    return false;
  }

  // The fold never changes the number of code points, so a folded stem has at least 2
  // whenever the unfolded rest has the 3 this pass demands.
  bool second_pass() {
    for (std::size_t k = 0; k < kPrefixes.size(); ++k) {
      if (!(prefixes_ >> k & 1)) continue;
      const std::string_view prefix = kPrefixes[k];
      const std::string_view rest = word_.substr(prefix.size());
      if (!has_at_least(rest, 3)) continue;
      if (ends_in_taa_marbuta(rest)) {
        if (try_stem(fold_.fold(rest), prefix, {}, kSecondPass)) return true;
      }
      // rest ends where the word ends: it ends with a suffix of the word's when it is long
      // enough to hold it.
      for (std::size_t j = 0; j < kSuffixes.size(); ++j) {
        if (!(suffixes_ >> j & 1)) continue;
        const std::string_view suffix = kSuffixes[j];
        if (rest.size() < suffix.size()) continue;
        const std::string_view stem = rest.substr(0, rest.size() - suffix.size());
        if (has_at_least(stem, 2) && try_stem(stem, prefix, suffix, kSecondPass)) return true;
      }
    }
    for (std::size_t k = 0; k < kSuffixes.size(); ++k) {
      if (!(suffixes_ >> k & 1)) continue;
      const std::string_view suffix = kSuffixes[k];
      const std::string_view rest = word_.substr(0, word_.size() - suffix.size());
      if (!has_at_least(rest, 3) || !ends_in_taa_marbuta(rest)) continue;
      if (try_stem(fold_.fold(rest), {}, suffix, kSecondPass)) return true;
    }
    return false;
  }

  private:
  const Lexicon& lex_;
  std::string_view word_;
  std::uint32_t prefixes_;
  std::uint32_t suffixes_;
  FoldBuffer fold_;
  TokenAnalysis& result_;
};

}  // namespace

std::string fold_final_taa_marbuta(std::string_view word) {
  std::string out(word);
  if (ends_in_taa_marbuta(word)) kHeh.copy(out.data() + out.size() - kHeh.size(), kHeh.size());
  return out;
}

namespace {

// result is a new TokenAnalysis: a word that matches nothing leaves it as it is.
void analyze_text(const Lexicon& lex, std::string_view word, bool disable_lexicon,
                  bool disable_morphology, TokenAnalysis& result) {
  if (disable_lexicon) return;

  if (const auto entries = lex.probe(word)) {
    result.entries = *entries;
    result.confidence = kExact;
    return;
  }
  if (disable_morphology) return;

  Search search(lex, word, result);
  if (search.has_candidates() && !search.first_pass()) search.second_pass();
}

}  // namespace

TokenAnalysis analyze_word(const Lexicon& lex, std::string_view word, bool disable_lexicon,
                           bool disable_morphology) {
  TokenAnalysis result;
  analyze_text(lex, word, disable_lexicon, disable_morphology, result);
  result.token = std::string(word);
  return result;
}

TokenAnalysis analyze_senses(const Lexicon& lex, std::string_view word, bool disable_lexicon,
                             bool disable_morphology) {
  TokenAnalysis result;
  analyze_text(lex, word, disable_lexicon, disable_morphology, result);
  return result;
}

TokenAnalysis analyze_owned_word(const Lexicon& lex, std::string&& word, bool disable_lexicon,
                                 bool disable_morphology) {
  TokenAnalysis result;
  analyze_owned_word(lex, std::move(word), disable_lexicon, disable_morphology, result);
  return result;
}

void analyze_owned_word(const Lexicon& lex, std::string&& word, bool disable_lexicon,
                        bool disable_morphology, TokenAnalysis& out) {
  analyze_text(lex, word, disable_lexicon, disable_morphology, out);
  out.token = std::move(word);
}

}  // namespace kelvora
