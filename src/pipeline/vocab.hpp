// The vocabularies of the pipeline: the lexicon (built-in with the pipeline's own loanwords,
// a user's documents added or in its place), names in both scripts, the common words of
// French, English and Spanish in Latin letters, common Arabizi words, the words that are never
// names, and the HTML entities.
//
// A Vocabulary is built once from document texts and is immutable afterwards, so any number of
// threads may read it. A document that cannot be read raises DocumentError naming the document,
// the line and column, and what is wrong; nothing half built is ever returned.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lexicon/lexicon.hpp"
#include "pipeline/social.hpp"
#include "pipeline/word_table.hpp"

namespace kelvora::pipeline {

// A document given by the caller that does not follow its schema.
class DocumentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a name is, one bit each; a name may be several things (Raja: a first name and a club).
enum NameKind : std::uint8_t {
  kFirstName = 1,
  kSurname = 2,
  kPlace = 4,
  kOrganisation = 8,
  kNationality = 16,
  kLanguage = 32,
  kReligion = 64,
  kEvent = 128,  // holidays and named events
};

// Languages a Latin-script word can be, one bit each.
enum LatinLang : std::uint8_t { kBitFr = 1, kBitEn = 2, kBitEs = 4, kBitDarija = 8 };

struct Document {
  std::string name;  // for messages: a path, "<string>" ...
  std::string text;
};

struct VocabularySources {
  std::vector<Document> lexicons;    // the user's lexicon documents, in order
  bool replace_lexicon = false;      // true: the user's lexicons alone, without the built-in one
  std::vector<Document> gazetteers;  // the user's name documents
};

template <class V>
using FoldedMap = FlatWordMap<V>;
using FoldedSet = FlatWordSet;

// A one-sided filter in front of a set of words: one bit per shape of a word, its byte length
// with its first two and last four bytes (the first letter and the last two of Arabic script).
// A word whose shape was never added is certainly not in the set, which rejects most words of
// a phrase without hashing them; a word that may be in it is then probed as usual.
class ShapeFilter {
 public:
  void add(std::string_view word) noexcept { set(shape(word)); }
  bool may_hold(std::string_view word) const noexcept { return test(shape(word)); }
  // The same for prefix + word, without building it.
  bool may_hold(std::string_view prefix, std::string_view word) const noexcept {
    return test(shape(prefix, word));
  }

 private:
  static constexpr std::size_t kBits = 1u << 16;

  // The last four bytes as a little-endian word (the last byte highest), with zeros for bytes
  // before the start of a shorter text; the first two likewise, the first byte lowest.
  // The bytes are put together one by one, so that the shape is the same on every machine;
  // compilers make the four-byte case one load where the machine is little-endian.
  static std::uint32_t last_four(std::string_view w) noexcept {
    std::uint32_t v = 0;
    if (w.size() >= 4) {
      const auto* p = reinterpret_cast<const unsigned char*>(w.data() + w.size() - 4);
      return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
             static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    }
    for (std::size_t k = 0; k < w.size(); ++k)
      v |= static_cast<std::uint32_t>(static_cast<unsigned char>(w[w.size() - 1 - k])) << (8 * (3 - k));
    return v;
  }
  static std::uint32_t first_two(std::string_view w) noexcept {
    std::uint32_t v = 0;
    if (!w.empty()) v = static_cast<unsigned char>(w[0]);
    if (w.size() >= 2) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(w[1])) << 8;
    return v;
  }
  static std::uint32_t mix(std::size_t n, std::uint32_t tail, std::uint32_t head) noexcept {
    std::uint64_t h = ((static_cast<std::uint64_t>(tail) << 32) | (head << 16) | (n & 0xFFFF)) *
                      0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return static_cast<std::uint32_t>(h & (kBits - 1));
  }
  static std::uint32_t shape(std::string_view word) noexcept {
    return mix(word.size(), last_four(word), first_two(word));
  }
  // The shape of prefix + word, the same as that of the two joined.
  static std::uint32_t shape(std::string_view prefix, std::string_view word) noexcept {
    if (prefix.empty()) return shape(word);
    const std::size_t n = prefix.size() + word.size();
    const auto byte = [&](std::size_t j) -> std::uint32_t {
      return static_cast<unsigned char>(j < prefix.size() ? prefix[j] : word[j - prefix.size()]);
    };
    std::uint32_t tail = 0;
    if (word.size() >= 4) {
      tail = last_four(word);
    } else {
      for (std::size_t k = 0; k < 4 && k < n; ++k) tail |= byte(n - 1 - k) << (8 * (3 - k));
    }
    const std::uint32_t head = prefix.size() >= 2 ? first_two(prefix) : (byte(0) | (n >= 2 ? byte(1) << 8 : 0));
    return mix(n, tail, head);
  }
  void set(std::uint32_t s) noexcept { bits_[s >> 6] |= std::uint64_t{1} << (s & 63); }
  bool test(std::uint32_t s) const noexcept { return (bits_[s >> 6] >> (s & 63)) & 1u; }

  std::array<std::uint64_t, kBits / 64> bits_{};
};

// Letter-trigram statistics of the Latin word lists, per language: the evidence for a Latin
// word that no list holds (cadeaux, improviser, wtsahp). Counted while the lists are read,
// then turned once into log-probabilities in a flat open-addressed table.
struct LetterModel {
  void add(std::string_view word, std::size_t lang);
  void finish();
  // The language bit whose trigrams fit the word best, and by how much it beats the second
  // (mean log-probability per trigram); 0 when the model is empty.
  std::pair<std::uint8_t, double> best(std::string_view word) const;

 private:
  struct Slot {
    std::uint32_t key = 0;  // 0: empty (no trigram is all NUL bytes)
    std::array<float, 4> log_p{};
  };
  std::unordered_map<std::uint32_t, std::array<std::uint32_t, 4>> counts_;  // while building
  std::array<std::uint64_t, 4> totals_{};
  std::size_t slot_of(std::uint32_t trigram) const noexcept;

  std::vector<Slot> slots_;  // a power of two, at most half full
  std::array<float, 4> unseen_{};
};

struct Vocabulary {
  Lexicon lexicon;         // keys as written
  Lexicon folded_lexicon;  // the same senses under folded keys (first key of a fold wins)
  FoldedMap<std::uint8_t> names;  // folded name (words joined by one space) -> NameKind bits
  // The first word of every name of several words -> the most tokens such a name takes.
  FoldedMap<std::size_t> name_heads;
  ShapeFilter head_shapes;  // in front of name_heads
  // How many tokens at most a name that starts with word takes; 0 when none starts with it.
  std::size_t name_head_tokens(std::string_view word) const {
    if (!head_shapes.may_hold(word)) return 0;
    const std::size_t* most = name_heads.get(word);
    return most ? *most : 0;
  }
  // The same for prefix + word, without building it unless the filter lets it through.
  std::size_t name_head_tokens(std::string_view prefix, std::string_view word) const {
    if (!head_shapes.may_hold(prefix, word)) return 0;
    const std::size_t* most = name_heads.get(prefix, word);
    return most ? *most : 0;
  }
  ShapeFilter name_shapes;  // in front of names

  const std::uint8_t* find_name(std::string_view folded) const {
    if (!name_shapes.may_hold(folded)) return nullptr;
    return names.get(folded);
  }
  // Folded names written with the article before a lam (الليبيين): the fold merges the two
  // lams, so the article put before another word can spell them (ال + يبين, "shows"). A name
  // reached by adding the article must not be one of these.
  FoldedSet article_lam_names;
  bool spelled_by_added_article(std::string_view with_article) const {
    return !article_lam_names.contains(with_article);
  }
  // The name that a word written without its article is, the article added (مغرب: المغرب).
  const std::uint8_t* find_name_with_article(std::string_view word) const {
    // (The filter's shape of the article and the word is that of the two joined.)
    constexpr std::string_view kArticle = "\u0627\u0644";
    if (!name_shapes.may_hold(kArticle, word)) return nullptr;
    const std::uint8_t* kinds = names.get(kArticle, word);
    return kinds && !article_lam_names.contains(kArticle, word) ? kinds : nullptr;
  }
  FoldedMap<std::uint8_t> latin_words;  // folded Latin word -> LatinLang bits
  ShapeFilter latin_shapes;             // in front of latin_words

  // The LatinLang bits of a folded Latin word; 0 when no list holds it.
  std::uint8_t latin_langs(std::string_view folded) const {
    if (!latin_shapes.may_hold(folded)) return 0;
    const std::uint8_t* bits = latin_words.get(folded);
    return bits ? *bits : 0;
  }
  FoldedSet ambiguous_latin;            // Latin words whose language only context tells
  FoldedSet function_words;             // folded, both scripts: never a name
  // Function words whose fold is also a first name (على folds as علي): matched as written.
  FoldedSet function_words_as_written;
  // Bit k set when a word of function_words_as_written has k bytes (63: 63 or more); a few
  // words, so their lengths turn most written forms away before any hash.
  std::uint64_t function_written_lengths = 0;
  bool may_be_function_written(std::string_view written) const noexcept {
    return (function_written_lengths >> std::min<std::size_t>(written.size(), 63)) & 1u;
  }

  ShapeFilter function_shapes;  // in front of function_words

  // Whether the text holds a tatweel (U+0640, bytes D9 80). 0x80 follows few of the lead
  // bytes of Arabic letters, so a search for it stops seldom.
  static bool has_tatweel(std::string_view w) noexcept {
    const char* p = w.data();
    const char* const end = p + w.size();
    while (p < end) {
      const void* hit = std::memchr(p, 0x80, static_cast<std::size_t>(end - p));
      if (!hit) return false;
      p = static_cast<const char*>(hit);
      if (p > w.data() && p[-1] == '\xD9') return true;
      ++p;
    }
    return false;
  }
  bool is_function_word(std::string_view written, std::string_view folded) const {
    if ((function_shapes.may_hold(folded) && function_words.contains(folded)) ||
        (may_be_function_written(written) && function_words_as_written.contains(written)))
      return true;
    // The written form stretched with tatweel (علـى) is the same word.
    if (has_tatweel(written)) {
      std::string plain(written);
      for (std::size_t at; (at = plain.find("\u0640")) != std::string::npos;) plain.erase(at, 2);
      if (is_function_word(plain, folded)) return true;
    }
    // The conjunctions و and ف glue to the next word: وعلى, فيه and ومن are function words too.
    // Only the written form is asked, so that وعلي (and Ali) stays a name.
    for (std::string_view conjunction : {std::string_view("\u0648"), std::string_view("\u0641")}) {
      if (written.size() > conjunction.size() && written.starts_with(conjunction)) {
        const std::string_view rest = written.substr(conjunction.size());
        if (may_be_function_written(rest) && function_words_as_written.contains(rest)) return true;
      }
    }
    return false;
  }
  LetterModel letters;
  EntityTable html_entities;
};

// Adds the names of one gazetteer document to v; DocumentError when it cannot be read.
void add_gazetteer_document(Vocabulary& v, const Document& doc);

// The built-in vocabularies alone, built on first use (thread-safe).
std::shared_ptr<const Vocabulary> builtin_vocabulary();

// The built-in vocabularies with the user's documents.
std::shared_ptr<const Vocabulary> build_vocabulary(const VocabularySources& sources);

}  // namespace kelvora::pipeline
