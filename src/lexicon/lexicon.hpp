// The lexicon: Arabic-script spelling -> the senses (Entry) the word can have.
//
// The built-in document data/master.json is parsed once per process on first use of
// lexicon(); lookups are byte-exact hash probes on the whole key. A document that does not
// follow the schema is an InternalError; no partly loaded lexicon is ever visible, and every
// later call of lexicon() fails with the same message.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/string_hash.hpp"

namespace kelvora {

struct Entry {
  std::string lang;                       // "darija", "fr", "en", "es" (not checked)
  std::optional<std::string> latin_word;  // source word of a loanword sense
  double prob = 0.0;                      // the sense's share, in percent
  std::string category;
};

using StringMap = std::unordered_map<std::string, std::vector<Entry>, TransparentStringHash,
                                     std::equal_to<>>;

class Lexicon {
 public:
  Lexicon() = default;
  explicit Lexicon(StringMap entries);

  // The senses stored under exactly this key, in document order; empty when absent.
  std::span<const Entry> find(std::string_view word) const noexcept;
  // Like find, but tells an absent key from a key stored with an empty list; one probe.
  std::optional<std::span<const Entry>> probe(std::string_view word) const noexcept;
  bool contains(std::string_view word) const noexcept;
  std::size_t size() const noexcept { return items_.size(); }
  // Calls f(key, entries) for every key, in no particular order.
  template <class F>
  void for_each(F&& f) const {
    for (const auto& [key, entries] : items_) f(std::string_view(key), std::span<const Entry>(entries));
  }

 private:
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t item = kEmpty;  // index into items_
  };
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFF;

  const std::pair<std::string, std::vector<Entry>>* lookup(std::string_view word) const noexcept;

  // The keys and their senses, and an open-addressed index over them (linear probing, a
  // power of two at most half full): a probe is one short hash, one slot and, on a hash
  // match, one key comparison, with no bucket division and no node to follow. Positions, not
  // pointers, so a copied or moved Lexicon stays valid.
  std::vector<std::pair<std::string, std::vector<Entry>>> items_;
  std::vector<Slot> slots_;
  KeyFilter filter_;  // every key; word analysis probes mostly absent words
};

// The deepest nesting of arrays and objects a lexicon document may have, the root object
// counting as level 1 (a valid document needs 3; the rest is room for ignored members).
inline constexpr std::size_t kMaxLexiconNesting = 1000;

// Parses a lexicon document. Throws InternalError("Failed to parse embedded master.json: ...")
// naming the error kind and its line and column when the text does not follow the schema,
// "syntax error: nesting too deep" at the bracket that opens level kMaxLexiconNesting + 1.
Lexicon parse_lexicon(std::string_view json);

namespace detail {

// A lexicon parsed from a document on the first get(): one caller parses, concurrent callers
// wait. A document that fails to parse is parsed only once too; get() then rethrows the same
// InternalError on every call, so no caller ever sees a partly built lexicon. lexicon() is
// one of these over the embedded document; tests build their own over other sources.
class LexiconOnce {
 public:
  explicit LexiconOnce(std::function<std::string_view()> source) : source_(std::move(source)) {}
  LexiconOnce(const LexiconOnce&) = delete;
  LexiconOnce& operator=(const LexiconOnce&) = delete;

  const Lexicon& get();

 private:
  std::function<std::string_view()> source_;
  std::once_flag once_;
  // Set once the document has been read, so that every later get() is one load: call_once
  // costs a call into the thread library and two thread-local stores each time.
  std::atomic<bool> done_{false};
  Lexicon lexicon_;
  std::optional<std::string> error_;  // set instead of lexicon_ when the document is broken
};

}  // namespace detail

// The built-in lexicon, parsed from the embedded master.json on the first call (thread-safe:
// one caller parses, concurrent callers wait).
const Lexicon& lexicon();

// Byte-exact lookup: no case folding, no normalization, no trimming.
inline std::span<const Entry> find_entries(const Lexicon& lex, std::string_view word) noexcept {
  return lex.find(word);
}

}  // namespace kelvora
