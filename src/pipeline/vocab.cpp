/*
 * Turns the embedded JSON documents and the caller's own into one Vocabulary, and holds the
 * letter-trigram model that scores a Latin word against four languages. Each reader walks its
 * document through a DocumentReader, which throws a DocumentError with the document's name and
 * position, and writes folded words straight into the Vocabulary. build fixes the order of the
 * steps, and the order matters: the Arabizi reader looks up names that the embedded gazetteers
 * must already have filled in, and the letter model trains on the Latin words that the lexicon,
 * word-list and Arabizi steps leave behind. Later steps add bits to a word already present, so a
 * word can belong to several languages or kinds of name at once.
 */
#include "pipeline/vocab.hpp"

#include <simdjson.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <mutex>

#include "common/embedded.hpp"
#include "common/internal_error.hpp"
#include "common/utf8.hpp"
#include "pipeline/fold.hpp"

namespace kelvora::pipeline {

namespace {

namespace od = simdjson::ondemand;

// Reads one document of nested objects and arrays of strings with the On-Demand parser,
// reporting the first problem with its position.
class DocumentReader {
 public:
  // The text is copied into a padded buffer because simdjson reads a little past the end of its
  // input. Offsets in the copy equal offsets in doc.text, which is what lets here() report
  // positions in the original.
  explicit DocumentReader(const Document& doc) : doc_(doc), padded_(doc.text) {
    // A failed first pass leaves no document to ask for a position: find it in the text.
    if (const auto error = parser_.iterate(padded_).get(json_)) fail(stage1_position(error), describe(error));
  }

  // Finds a byte offset for errors raised before there is a document to question. Only bad UTF-8
  // and an unclosed string are searched for; an empty document reports its end and other errors
  // its start.
  std::size_t stage1_position(simdjson::error_code error) const {
    const std::string_view text = doc_.text;
    if (error == simdjson::UTF8_ERROR) {
      std::size_t pos = 0;
      while (pos < text.size()) {
        const std::size_t start = pos;
        // A genuine U+FFFD in the text takes three bytes, so a replacement character decoded from
        // another number of bytes marks malformed input.
        if (decode_one(text, pos) == 0xFFFD && pos - start != 3) return start;
      }
    }
    if (error == simdjson::UNCLOSED_STRING) {
      bool in_string = false;
      std::size_t opened = 0;
      for (std::size_t i = 0; i < text.size(); ++i) {
        // Skipping the character after a backslash keeps an escaped quote from toggling the state.
        if (in_string && text[i] == '\\') {
          ++i;
        } else if (text[i] == '"') {
          in_string = !in_string;
          // Overwritten at every quote, yet if the text ends inside a string the last quote seen
          // was an opening one. In {"a": "b the quotes stand at 1, 3 and 6, and 6 is returned.
          opened = i;
        }
      }
      return in_string ? opened : text.size();
    }
    return error == simdjson::EMPTY ? text.size() : 0;
  }

  static std::string describe(simdjson::error_code error) {
    std::string message = simdjson::error_message(error);
    // The library's final full stop would land in the middle of the sentence, since fail appends
    // the position.
    if (!message.empty() && message.back() == '.') message.pop_back();
    return "invalid JSON: " + message;
  }

  [[noreturn]] void fail(std::size_t offset, const std::string& what) const {
    throw DocumentError(doc_.name + ": " + what + " at " + line_and_column(doc_.text, offset));
  }

  std::size_t here() noexcept {
    const char* p = nullptr;
    // When the parser has no current location, as at the end of the document, the end of the text
    // stands in for it.
    if (json_.current_location().get(p)) return doc_.text.size();
    return static_cast<std::size_t>(p - padded_.data());
  }

  [[noreturn]] void fail_here(simdjson::error_code error) { fail(here(), describe(error)); }

  void check(simdjson::error_code error) {
    if (error) fail_here(error);
  }

  od::object root() {
    od::object object;
    const auto error = json_.get_object().get(object);
    // A well-formed array or scalar at the top gets its own message; other errors go to the
    // bracket check for a more exact one.
    if (error == simdjson::INCORRECT_TYPE) fail(here(), "expected a JSON object at the top");
    if (error) fail_unbalanced();
    return object;
  }

  // The parser refuses a root object whose last token is not its closing brace before it
  // reads any of it; matching the brackets tells a cut-off document from trailing text.
  [[noreturn]] void fail_unbalanced() const {
    const std::string_view text = doc_.text;
    std::size_t depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      if (in_string) {
        if (c == '\\') ++i;
        else if (c == '"') in_string = false;
      } else if (c == '"') {
        in_string = true;
      } else if (c == '{' || c == '[') {
        // Both bracket kinds share one depth, and the depth > 0 test below keeps a stray closer
        // from wrapping the unsigned count. In {"a":[]} x the depth returns to 0 at offset 7, and
        // the error points at the x, offset 9.
        ++depth;
      } else if ((c == '}' || c == ']') && depth > 0 && --depth == 0) {
        std::size_t j = i + 1;
        while (j < text.size() && (text[j] == ' ' || text[j] == '\n' || text[j] == '\r' || text[j] == '\t')) ++j;
        fail(j, "unexpected characters after the document");
      }
    }
    fail(text.size(), "invalid JSON: the document ends inside an object or array");
  }

  // Calls f(name, value) for every member of an object.
  template <class F>
  void members(od::object object, F&& f) {
    // Iteration moves forward only, and a value that f leaves unread is skipped. A name that
    // occurs twice reaches f twice, so f decides whether the values merge or replace each other.
    for (auto field_result : object) {
      od::field field;
      check(std::move(field_result).get(field));
      std::string_view name;
      check(field.unescaped_key().get(name));
      const std::string key(name);  // the parser reuses its buffer for the next key
      f(key, field.value());
    }
  }

  od::object object_of(od::value value, std::string_view context) {
    od::object object;
    if (value.get_object().get(object)) fail(here(), std::string(context) + " must be an object");
    return object;
  }

  // Calls f(string) for every item of an array of strings.
  template <class F>
  void strings(od::value value, std::string_view context, F&& f) {
    od::array array;
    if (value.get_array().get(array)) fail(here(), std::string(context) + " must be an array of strings");
    for (auto item_result : array) {
      od::value item;
      check(std::move(item_result).get(item));
      // Taken before the string is consumed; afterwards the location would already be that of the
      // next token.
      const std::size_t at = here();
      std::string_view text;
      if (item.get_string().get(text)) fail(at, std::string(context) + " must hold strings only");
      if (text.empty()) fail(at, std::string(context) + " holds an empty string");
      f(text);
    }
  }

  // Unlike strings(), this accepts an empty string and returns a copy that outlives the reader.
  std::string string_of(od::value value, std::string_view context) {
    const std::size_t at = here();
    std::string_view text;
    if (value.get_string().get(text)) fail(at, std::string(context) + " must be a string");
    return std::string(text);
  }

  // Only whitespace may follow the top-level value.
  void finish() {
    const char* rest = nullptr;
    // An error is the good case here: it means that nothing is left to read. Call this only after
    // the whole root object has been iterated.
    if (!json_.current_location().get(rest)) {
      fail(static_cast<std::size_t>(rest - padded_.data()), "unexpected characters after the document");
    }
  }

 private:
  // Held by reference, so the Document must outlive the reader; callers keep it in a named
  // variable.
  const Document& doc_;
  simdjson::padded_string padded_;
  // Declared before json_, which points into the parser and the padded text, so that json_ is
  // destroyed first.
  od::parser parser_;
  od::document json_;
};

// Ties a gazetteer member to its kind bit. Kinds are combined with |, so each must be a separate
// bit.
struct NameList {
  std::string_view member;
  std::uint8_t kind;
};
constexpr NameList kNameLists[] = {
    {"first_names", kFirstName},   {"surnames", kSurname},
    {"places", kPlace},            {"organisations", kOrganisation},
    {"nationalities", kNationality}, {"languages", kLanguage},
    {"religions", kReligion},      {"events", kEvent},
};

// Registers one name under its fold. A name met in several lists gathers all their kinds, and one
// that folds to nothing is ignored.
void add_name(Vocabulary& v, std::string_view name, std::uint8_t kind) {
  const std::string folded = fold_word(name);
  if (folded.empty()) return;
  v.names[folded] |= kind;
  v.name_shapes.add(folded);
  // The prefix is tested on the name as written, but the fold is stored, so a lookup needs the
  // folded word.
  if (name.starts_with("الل")) v.article_lam_names.insert(folded);
  // The tokens the name takes: its words, and a hyphen between two words is a token of its
  // own (en-nesyri, pays-bas).
  const std::size_t hyphens = static_cast<std::size_t>(std::count(folded.begin(), folded.end(), '-'));
  // Each space adds one token and each hyphen two, itself and the word after it: "pays-bas" gives
  // 0 + 1 + 2 = 3, "sidi bel-abbes" gives 1 + 1 + 2 = 4.
  const std::size_t words = static_cast<std::size_t>(std::count(folded.begin(), folded.end(), ' ')) + 1 + 2 * hyphens;
  if (words > 1) {
    const std::string_view head = std::string_view(folded).substr(0, folded.find_first_of(" -"));
    // Keeps the longest token count among the names that share this first word, the bound on how
    // far a match starting here can reach.
    std::size_t& most = v.name_heads[std::string(head)];
    most = std::max(most, words);
    v.head_shapes.add(head);
  }
}

// {"first_names": [...] or {"arabic": [...], "latin": [...]}, "places": ..., ...}
void read_gazetteer(Vocabulary& v, const Document& doc) {
  DocumentReader reader(doc);
  reader.members(reader.root(), [&](const std::string& member, od::value value) {
    const auto* list = std::find_if(std::begin(kNameLists), std::end(kNameLists),
                                    [&](const NameList& l) { return l.member == member; });
    // An unknown member stops the load, so a misspelt list name is reported rather than silently
    // dropped.
    if (list == std::end(kNameLists)) {
      reader.fail(reader.here(), "unknown member \"" + member +
                                     "\" (expected first_names, surnames, places, organisations, "
                                     "nationalities, languages, religions or events)");
    }
    const auto add = [&](std::string_view name) { add_name(v, name, list->kind); };
    od::json_type type;
    // Asking for the type does not consume the value, so either branch can still read it.
    reader.check(value.type().get(type));
    if (type == od::json_type::object) {
      reader.members(reader.object_of(value, member), [&](const std::string& script, od::value names) {
        if (script != "arabic" && script != "latin") {
          reader.fail(reader.here(), "unknown member \"" + script + "\" of \"" + member +
                                         "\" (expected arabic or latin)");
        }
        reader.strings(names, "\"" + member + "\"." + script, add);
      });
    } else {
      reader.strings(value, "\"" + member + "\"", add);
    }
  });
  reader.finish();
}

// Languages outside these four give 0, which adds nothing when combined with | and which
// build_lexicons tests for.
std::uint8_t lang_bit(std::string_view lang) noexcept {
  if (lang == "fr") return kBitFr;
  if (lang == "en") return kBitEn;
  if (lang == "es") return kBitEs;
  if (lang == "darija") return kBitDarija;
  return 0;
}

// {"fr": [...], "en": [...], "es": [...], "ambiguous": {"word": ["darija", "fr"], ...}}
void read_latin_words(Vocabulary& v, const Document& doc) {
  DocumentReader reader(doc);
  reader.members(reader.root(), [&](const std::string& member, od::value value) {
    if (member == "ambiguous") {
      reader.members(reader.object_of(value, member), [&](const std::string& word, od::value langs) {
        const std::string folded = fold_latin(word);
        // Recorded as ambiguous besides getting its language bits: {"word": ["darija", "fr"]}
        // leaves "word" with both the Darija and the French bit.
        v.ambiguous_latin.insert(folded);
        reader.strings(langs, "\"ambiguous\"." + word, [&](std::string_view lang) {
          v.latin_words[folded] |= lang_bit(lang);
        });
      });
      return;
    }
    const std::uint8_t bit = lang_bit(member);
    reader.strings(value, "\"" + member + "\"", [&](std::string_view w) {
      v.latin_words[fold_latin(w)] |= bit;
    });
  });
  reader.finish();
}

// {"words": [...], "function_words": [...], "function_words_arabic": [...]}
void read_arabizi_words(Vocabulary& v, const Document& doc) {
  DocumentReader reader(doc);
  reader.members(reader.root(), [&](const std::string& member, od::value value) {
    reader.strings(value, "\"" + member + "\"", [&](std::string_view w) {
      if (member == "words") {
        v.latin_words[fold_latin(w)] |= kBitDarija;
      } else if (member == "function_words" || member == "function_words_arabic") {
        std::string folded = fold_word(w);
        // Needs the embedded gazetteers loaded first. When a function word shares its fold with a
        // first name or surname, only its exact spelling is listed, so that other spellings of
        // that fold can still be read as the name. A clash with a place or another kind does not
        // matter.
        const std::uint8_t* name = v.names.get(folded);
        if (name && (*name & (kFirstName | kSurname))) {
          v.function_words_as_written.insert(w);
          // One bit per byte length, a cheap test before the set lookup: a clear bit means no such
          // word has that length. Three Arabic letters set bit 6, and everything from 63 bytes up
          // shares bit 63, which also keeps the shift below 64.
          v.function_written_lengths |= std::uint64_t{1} << std::min<std::size_t>(w.size(), 63);
        } else {
          // Must come before the next line, which moves folded away.
          v.function_shapes.add(folded);
          v.function_words.insert(std::move(folded));
        }
      }
    });
  });
  reader.finish();
}

// {"html_entities": {"&amp;": "&", ...}}
void read_social(Vocabulary& v, const Document& doc) {
  DocumentReader reader(doc);
  reader.members(reader.root(), [&](const std::string& member, od::value value) {
    if (member != "html_entities") return;
    reader.members(reader.object_of(value, member), [&](const std::string& name, od::value text) {
      // The key keeps its & and ;, the form in which decode_entity spells the reference it looks
      // up. With an empty replacement the reference is used up and emits nothing.
      v.html_entities[name] = reader.string_of(text, "\"html_entities\"." + name);
    });
  });
  reader.finish();
}

// The fixed module's gazetteer documents: arrays of strings, and one object of arrays.
void read_builtin_gazetteers(Vocabulary& v) {
  const Document first_names{"first_names.json", std::string(embedded::first_names_json())};
  const Document places{"places.json", std::string(embedded::places_json())};
  const Document groups{"groups.json", std::string(embedded::groups_json())};
  for (const auto& entry : {std::pair{&first_names, kFirstName}, std::pair{&places, kPlace}}) {
    const Document* doc = entry.first;
    const std::uint8_t kind = entry.second;
    // A top-level array: read it through a one-member wrapper object.
    const Document wrapped{doc->name, "{\"names\":" + doc->text + "}"};
    DocumentReader wrapper(wrapped);
    wrapper.members(wrapper.root(), [&](const std::string&, od::value value) {
      wrapper.strings(value, doc->name, [&](std::string_view w) { add_name(v, w, kind); });
    });
  }
  DocumentReader reader(groups);
  reader.members(reader.root(), [&](const std::string& member, od::value value) {
    const std::uint8_t kind = member == "nationalities" ? kNationality
                              : member == "languages"   ? kLanguage
                                                        : kReligion;
    reader.strings(value, member, [&](std::string_view w) { add_name(v, w, kind); });
  });
}

// "Failed to parse embedded master.json: <what> at line L column C" -> "<name>: <what> ..."
Lexicon parse_user_lexicon(const Document& doc) {
  try {
    return parse_lexicon(doc.text);
  } catch (const InternalError& e) {
    std::string_view message = e.what();
    // Only the text up to the first ": " is cut, so colons inside the message itself survive.
    if (const auto colon = message.find(": "); colon != std::string_view::npos) {
      message.remove_prefix(colon + 2);
    }
    throw DocumentError(doc.name + ": " + std::string(message));
  }
}

// Fills both lexicons in rising order of priority: emplace lets the built-in senses win over the
// loans, and insert_or_assign lets a user's document win over both and over earlier user
// documents. With replace_lexicon set, the built-in lexicon and the loans are both left out.
void build_lexicons(Vocabulary& v, const VocabularySources& sources) {
  StringMap merged;
  if (!sources.replace_lexicon) {
    lexicon().for_each([&](std::string_view key, std::span<const Entry> entries) {
      merged.emplace(std::string(key), std::vector<Entry>(entries.begin(), entries.end()));
    });
    // The pipeline's own loanwords in Arabic script, beside the built-in lexicon: only keys
    // that the lexicon lacks (the lexicon's senses of a key win).
    const Lexicon loans =
        parse_user_lexicon(Document{"loans.json", std::string(embedded::loans_json())});
    loans.for_each([&](std::string_view key, std::span<const Entry> entries) {
      merged.emplace(std::string(key), std::vector<Entry>(entries.begin(), entries.end()));
    });
  }
  for (const Document& doc : sources.lexicons) {
    const Lexicon user = parse_user_lexicon(doc);
    // A user's key replaces the built-in senses of the same key.
    user.for_each([&](std::string_view key, std::span<const Entry> entries) {
      // The whole list of senses is replaced, not extended.
      merged.insert_or_assign(std::string(key), std::vector<Entry>(entries.begin(), entries.end()));
    });
  }
  // Folded keys: of several keys with one fold, the one that sorts first wins, so the choice
  // does not depend on the hash table's order.
  std::vector<std::string_view> keys;
  keys.reserve(merged.size());
  // These views point into the keys of merged, which must not change until the loop below is done
  // with them.
  for (const auto& [key, entries] : merged) keys.push_back(key);
  std::sort(keys.begin(), keys.end());
  StringMap folded;
  for (std::string_view key : keys) {
    const auto& entries = merged.find(key)->second;
    // try_emplace keeps the first arrival. Bytes sort in code point order, so of two keys that
    // differ only in a final ة (U+0629) or ه (U+0647), the one with ة supplies the senses.
    folded.try_emplace(fold_word(key), entries);
    for (const Entry& e : entries) {
      // A loanword's source word marks that word as the loan's language in Latin letters.
      if (e.latin_word && e.latin_word->find(' ') == std::string::npos) {
        // Darija and languages without a bit add nothing. This loop visits every key, including
        // those that lost their fold to another.
        if (const std::uint8_t bit = lang_bit(e.lang); bit && bit != kBitDarija) {
          v.latin_words[fold_latin(*e.latin_word)] |= bit;
        }
      }
    }
  }
  v.lexicon = Lexicon(std::move(merged));
  v.folded_lexicon = Lexicon(std::move(folded));
}

// Calls f with each three-byte window of ^word$, packed into the low 24 bits. "ana" gives ^an, ana
// and na$, so a word of n bytes yields n trigrams and an empty one none. The marks make beginnings
// and endings count as evidence of their own.
template <class F>
void for_each_trigram(std::string_view word, F&& f) {
  std::string padded;
  padded.reserve(word.size() + 2);
  padded.push_back('^');
  padded.append(word);
  padded.push_back('$');
  for (std::size_t i = 0; i + 3 <= padded.size(); ++i) {
    // Without the step through unsigned char, a byte of an accented letter could be sign-extended
    // and spill over the other bytes of the key.
    const auto b = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(padded[i + k])); };
    f((b(0) << 16) | (b(1) << 8) | b(2));
  }
}

void build_letter_model(Vocabulary& v) {
  for (const auto& [word, bits] : v.latin_words) {
    v.latin_shapes.add(word);
    // One-byte words and phrases still count as shapes but do not train the model.
    if (word.size() < 2 || word.find(' ') != std::string::npos) continue;
    for (std::size_t lang = 0; lang < 4; ++lang) {
      // Bit number lang of the mask is column lang of the model, and best() returns the same bits.
      // A word of several languages trains each of them.
      if (bits & (1u << lang)) v.letters.add(word, lang);
    }
  }
  v.letters.finish();
}

std::shared_ptr<Vocabulary> build(const VocabularySources& sources) {
  auto v = std::make_shared<Vocabulary>();
  build_lexicons(*v, sources);
  read_builtin_gazetteers(*v);
  read_gazetteer(*v, Document{"gazetteer.json", std::string(embedded::gazetteer_json())});
  read_latin_words(*v, Document{"latin_words.json", std::string(embedded::latin_words_json())});
  read_arabizi_words(*v, Document{"arabizi_words.json", std::string(embedded::arabizi_words_json())});
  read_social(*v, Document{"social.json", std::string(embedded::social_json())});
  // Read after the Arabizi words, so a caller's names do not change which function words are kept
  // as written.
  for (const Document& doc : sources.gazetteers) read_gazetteer(*v, doc);
  // Last, because finish() closes the model to further words.
  build_letter_model(*v);
  return v;
}

}  // namespace

// Adds names only; function words and the letter model stay as they were. Names go in as they are
// read, so a document that fails partway leaves its earlier names in place.
void add_gazetteer_document(Vocabulary& v, const Document& doc) { read_gazetteer(v, doc); }

// For use before finish(), which turns the counts into the lookup table and drops them.
void LetterModel::add(std::string_view word, std::size_t lang) {
  for_each_trigram(word, [&](std::uint32_t t) {
    ++counts_[t][lang];
    ++totals_[lang];
  });
}

// Turns counts into log probabilities, adding 0.5 to each so that an unseen trigram lowers a score
// without ruling the language out. With 199 distinct trigrams and a total of 100, the denominator
// is 100 + 0.5 * 200 = 200: a count of 3 gives log(3.5 / 200), an unseen trigram log(0.5 / 200).
// Call it once, after the last add().
void LetterModel::finish() {
  const double vocabulary = static_cast<double>(counts_.size()) + 1.0;
  std::array<double, 4> denominator{};
  for (std::size_t lang = 0; lang < 4; ++lang) {
    denominator[lang] = static_cast<double>(totals_[lang]) + 0.5 * vocabulary;
    unseen_[lang] = static_cast<float>(std::log(0.5 / denominator[lang]));
  }
  // A power of two, so that the mask can wrap the index, and at most half full, so that probing
  // always meets a free slot and stops. 5 trigrams ask for 12 slots and get 16. Key 0 marks a free
  // slot.
  slots_.assign(std::bit_ceil(2 * counts_.size() + 2), Slot{});
  const std::size_t mask = slots_.size() - 1;
  for (const auto& [key, count] : counts_) {
    std::size_t i = slot_of(key);
    while (slots_[i].key != 0) i = (i + 1) & mask;
    slots_[i].key = key;
    for (std::size_t lang = 0; lang < 4; ++lang) {
      slots_[i].log_p[lang] = static_cast<float>(std::log((count[lang] + 0.5) / denominator[lang]));
    }
  }
  counts_.clear();
}

// The first slot of a trigram: the top bits of its Fibonacci hash. (The low bits of the
// product depend on the low bits of the trigram alone, its last letter and part of the one
// before, so trigrams that differ in their first letter would all start at one slot.)
std::size_t LetterModel::slot_of(std::uint32_t trigram) const noexcept {
  const int bits = std::countr_zero(slots_.size());
  // With 16 slots, bits is 4 and the shift by 28 leaves the top four bits. A single slot is
  // handled apart because shifting a 32-bit value by 32 is undefined.
  return bits == 0 ? 0 : static_cast<std::size_t>((trigram * 0x9E3779B1u) >> (32 - bits));
}

// Sums each language's log probabilities over the word's trigrams and returns the winner's bit
// with its lead over the runner-up per trigram. Scores of -12 and -18 over 3 trigrams give 2.0. An
// untrained model or an empty word gives {0, 0.0}.
std::pair<std::uint8_t, double> LetterModel::best(std::string_view word) const {
  if (slots_.empty() || totals_[0] + totals_[1] + totals_[2] + totals_[3] == 0) return {0, 0.0};
  std::array<double, 4> score{};
  std::size_t n = 0;
  const std::size_t mask = slots_.size() - 1;
  for_each_trigram(word, [&](std::uint32_t t) {
    ++n;
    // Stays on the unseen values when the probe reaches a free slot without finding the trigram.
    const std::array<float, 4>* log_p = &unseen_;
    for (std::size_t i = slot_of(t); slots_[i].key != 0; i = (i + 1) & mask) {
      if (slots_[i].key == t) {
        log_p = &slots_[i].log_p;
        break;
      }
    }
    for (std::size_t lang = 0; lang < 4; ++lang) score[lang] += (*log_p)[lang];
  });
  if (n == 0) return {0, 0.0};
  std::size_t first = 0;
  for (std::size_t lang = 1; lang < 4; ++lang) {
    // The strict comparison lets the lower index win a tie, which then has a lead of 0.
    if (score[lang] > score[first]) first = lang;
  }
  double second = -1e300;
  for (std::size_t lang = 0; lang < 4; ++lang) {
    if (lang != first) second = std::max(second, score[lang]);
  }
  // Dividing by the trigram count keeps long words from looking surer merely because they are
  // long.
  return {static_cast<std::uint8_t>(1u << first), (score[first] - second) / static_cast<double>(n)};
}

std::shared_ptr<const Vocabulary> builtin_vocabulary() {
  // Built on first use, once even when threads race for it, and then shared by every caller. If
  // build throws, the next call tries again.
  static const std::shared_ptr<const Vocabulary> v = build(VocabularySources{});
  return v;
}

std::shared_ptr<const Vocabulary> build_vocabulary(const VocabularySources& sources) {
  // replace_lexicon alone still needs a build of its own: its lexicon is empty, while the embedded
  // word lists and gazetteers are loaded as usual.
  if (sources.lexicons.empty() && sources.gazetteers.empty() && !sources.replace_lexicon) {
    return builtin_vocabulary();
  }
  return build(sources);
}

}  // namespace kelvora::pipeline
