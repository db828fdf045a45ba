#include "lexicon/lexicon.hpp"

#include <simdjson.h>

#include <array>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "common/embedded.hpp"
#include "common/internal_error.hpp"
#include "common/utf8.hpp"

namespace kelvora {

namespace {

// FNV-1a: lexicon keys are a few bytes long, so a byte loop beats anything with setup cost.
std::uint32_t key_hash(std::string_view s) noexcept {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (const char c : s) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ull;
  }
  return static_cast<std::uint32_t>(h ^ (h >> 32));
}

}  // namespace

Lexicon::Lexicon(StringMap entries) {
  items_.reserve(entries.size());
  for (auto& [key, senses] : entries) items_.emplace_back(key, std::move(senses));
  std::size_t capacity = 16;
  while (capacity < 2 * items_.size()) capacity *= 2;
  slots_.resize(capacity);
  const std::size_t mask = capacity - 1;
  for (std::uint32_t k = 0; k < items_.size(); ++k) {
    const std::string_view key = items_[k].first;
    filter_.add(key);
    const std::uint32_t h = key_hash(key);
    std::size_t i = h & mask;
    while (slots_[i].item != kEmpty) i = (i + 1) & mask;  // keys of a map are distinct
    slots_[i] = Slot{h, k};
  }
}

const std::pair<std::string, std::vector<Entry>>* Lexicon::lookup(
    std::string_view word) const noexcept {
  if (slots_.empty() || !filter_.may_contain(word)) return nullptr;
  const std::uint32_t h = key_hash(word);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = h & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.item == kEmpty) return nullptr;
    if (slot.hash == h && items_[slot.item].first == word) return &items_[slot.item];
  }
}

std::span<const Entry> Lexicon::find(std::string_view word) const noexcept {
  const auto* item = lookup(word);
  if (!item) return {};
  return item->second;
}

std::optional<std::span<const Entry>> Lexicon::probe(std::string_view word) const noexcept {
  const auto* item = lookup(word);
  if (!item) return std::nullopt;
  return std::span<const Entry>(item->second);
}

bool Lexicon::contains(std::string_view word) const noexcept { return lookup(word) != nullptr; }

namespace {

namespace od = simdjson::ondemand;
using simdjson::error_code;

constexpr std::string_view kErrorPrefix = "Failed to parse embedded master.json: ";

bool is_json_whitespace(char c) noexcept {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}


[[noreturn]] void fail_at(std::string_view text, std::size_t offset, const std::string& kind) {
  throw InternalError(std::string(kErrorPrefix) + kind + " at " + line_and_column(text, offset));
}

std::string syntax_error(error_code code) {
  switch (code) {
    case simdjson::UNCLOSED_STRING:
      return "syntax error: unclosed string";
    case simdjson::UNESCAPED_CHARS:
      return "syntax error: unescaped control character in a string";
    case simdjson::UTF8_ERROR:
      return "syntax error: invalid UTF-8";
    case simdjson::STRING_ERROR:
      return "syntax error: invalid string escape";
    case simdjson::NUMBER_ERROR:
      return "syntax error: invalid number";
    case simdjson::T_ATOM_ERROR:
    case simdjson::F_ATOM_ERROR:
    case simdjson::N_ATOM_ERROR:
      return "syntax error: invalid literal";
    case simdjson::EMPTY:
      return "syntax error: empty document";
    case simdjson::DEPTH_ERROR:
      return "syntax error: nesting too deep";
    case simdjson::INCOMPLETE_ARRAY_OR_OBJECT:
      return "syntax error: unclosed object or array";
    default: {
      std::string message = simdjson::error_message(code);
      if (!message.empty() && message.back() == '.') message.pop_back();
      return "syntax error: " + message;
    }
  }
}

const char* type_name(od::json_type type) noexcept {
  switch (type) {
    case od::json_type::object:
      return "an object";
    case od::json_type::array:
      return "an array";
    case od::json_type::number:
      return "a number";
    case od::json_type::string:
      return "a string";
    case od::json_type::boolean:
      return "a boolean";
    case od::json_type::null:
      return "null";
  }
  return "a value";
}

// Stage 1 of the parser (run by iterate()) reports unclosed strings, raw control characters
// and bad UTF-8 without a position; one plain scan over the text finds where they are.
std::size_t locate_stage1_error(std::string_view text, error_code code) {
  if (code == simdjson::UTF8_ERROR) {
    std::size_t pos = 0;
    while (pos < text.size()) {
      const std::size_t start = pos;
      // decode_one yields U+FFFD for a malformed sequence; a real U+FFFD is 3 bytes long.
      if (decode_one(text, pos) == 0xFFFD && pos - start != 3) return start;
    }
    return text.size();
  }
  bool in_string = false;
  std::size_t string_start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!in_string) {
      if (c == '"') in_string = true, string_start = i;
    } else if (c == '\\') {
      ++i;
    } else if (c == '"') {
      in_string = false;
    } else if (static_cast<unsigned char>(c) < 0x20 && code == simdjson::UNESCAPED_CHARS) {
      return i;
    }
  }
  if (in_string && code == simdjson::UNCLOSED_STRING) return string_start;
  return code == simdjson::EMPTY ? text.size() : 0;
}

// The parser refuses a root object whose last token is not its closing brace before reading
// any of it, which covers both a cut-off document and trailing garbage. Matching brackets
// tells the two apart and finds the offending place.
[[noreturn]] void fail_unbalanced_root(std::string_view text) {
  std::vector<char> open;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '{' || c == '[') {
      open.push_back(c == '{' ? '}' : ']');
    } else if (c == '}' || c == ']') {
      if (open.empty() || open.back() != c) {
        fail_at(text, i, "syntax error: unexpected '" + std::string(1, c) + "'");
      }
      open.pop_back();
      if (open.empty()) {
        std::size_t j = i + 1;
        while (j < text.size() && is_json_whitespace(text[j])) ++j;
        if (j < text.size()) fail_at(text, j, "trailing characters");
        break;
      }
    }
  }
  fail_at(text, text.size(), syntax_error(simdjson::INCOMPLETE_ARRAY_OR_OBJECT));
}

// Nesting levels: the root object is 1, a key's list 2, an entry object 3, so a container in
// an entry's ignored member opens level 4. The parser's own nesting limit is checked only by
// assertions in unoptimised builds (and not at all otherwise), so the reader enforces a
// limit of its own below it and refuses a deeper document with a positioned error.
constexpr std::size_t kEntryMemberDepth = 4;
static_assert(kMaxLexiconNesting < simdjson::DEFAULT_MAX_DEPTH);

enum class Field : std::size_t { Lang, LatinWord, Prob, Category, Count };
constexpr std::array<std::string_view, 4> kFieldNames = {"lang", "latin_word", "prob",
                                                         "category"};

std::string quoted(std::string_view name) {
  std::string out;
  out.reserve(name.size() + 2);
  out.push_back('"');
  out.append(name);
  out.push_back('"');
  return out;
}

// Walks one document with the On-Demand API. On-Demand parses lazily and skips whatever it
// is not asked for without validating it, so the reader asks for every value, including
// the members it ignores: an error anywhere in the document must surface.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text), padded_(text) {}

  Lexicon read() {
    auto error = parser_.iterate(padded_).get(doc_);
    if (error) fail_at(text_, locate_stage1_error(text_, error), syntax_error(error));

    od::object root;
    error = doc_.get_object().get(root);
    if (error == simdjson::INCOMPLETE_ARRAY_OR_OBJECT) fail_unbalanced_root(text_);
    if (error) fail_value(error, doc_.type(), od::json_type::object, "");

    StringMap map;
    for (auto member_result : root) {
      od::field member;
      check(std::move(member_result).get(member));
      std::string key(read_name(member));
      auto entries = read_entries(member.value(), key);
      // The list read last replaces an earlier one under the same key.
      map.insert_or_assign(std::move(key), std::move(entries));
    }

    // Only whitespace may follow the root object. current_location() fails exactly when no
    // token is left (the parser's at_end() test, which older releases do not expose on a
    // document), so a location it does return is a token after the root.
    const char* rest = nullptr;
    if (!doc_.current_location().get(rest)) fail_at(text_, offset_of(rest), "trailing characters");
    return Lexicon(std::move(map));
  }

 private:
  std::size_t offset_of(const char* p) const noexcept {
    return static_cast<std::size_t>(p - padded_.data());
  }

  // Where the parser stands: the token it is at, or the end of the text past the last one.
  std::size_t here() noexcept {
    const char* p = nullptr;
    if (doc_.current_location().get(p)) return text_.size();
    return offset_of(p);
  }

  void check(error_code error) {
    if (!error) return;
    const std::size_t at = here();
    // A structure error found only when the tokens ran out: the document is cut off.
    if (at >= text_.size() && error == simdjson::TAPE_ERROR) {
      fail_at(text_, at, "syntax error: unexpected end of document");
    }
    fail_at(text_, at, syntax_error(error));
  }

  // The raw key points just past its opening quote; errors about a name point at the quote.
  std::size_t name_offset(od::field& member) const noexcept {
    return offset_of(member.key().raw()) - 1;
  }

  // The member's name with its escapes resolved; valid until the parser is destroyed.
  std::string_view read_name(od::field& member) {
    const std::size_t at = name_offset(member);
    std::string_view name;
    if (auto error = member.unescaped_key().get(name)) fail_at(text_, at, syntax_error(error));
    return name;
  }

  // A failed typed read: INCORRECT_TYPE means either another JSON type (a schema error) or a
  // malformed token of the expected type such as `tru`, which is a syntax error.
  // The caller passes the value's type(), which does not move the parser.
  [[noreturn]] void fail_value(error_code error, simdjson::simdjson_result<od::json_type> type,
                               od::json_type expected, std::string_view context,
                               bool or_null = false) {
    const std::size_t at = here();
    if (error != simdjson::INCORRECT_TYPE) fail_at(text_, at, syntax_error(error));
    od::json_type actual;
    if (const auto type_error = std::move(type).get(actual)) {
      fail_at(text_, at, syntax_error(type_error));
    }
    if (actual == expected || (or_null && actual == od::json_type::null)) {
      fail_at(text_, at, syntax_error(simdjson::T_ATOM_ERROR));
    }
    std::string kind = "invalid type";
    if (!context.empty()) kind += " for " + std::string(context);
    kind += ": expected ";
    kind += type_name(expected);
    if (or_null) kind += " or null";
    kind += ", found ";
    kind += type_name(actual);
    fail_at(text_, at, kind);
  }

  std::vector<Entry> read_entries(od::value& value, std::string_view key) {
    od::array array;
    if (auto error = value.get_array().get(array)) {
      fail_value(error, value.type(), od::json_type::array, "key " + quoted(key));
    }
    std::vector<Entry> entries;
    for (auto element_result : array) {
      od::value element;
      check(std::move(element_result).get(element));
      entries.push_back(read_entry(element, key));
    }
    return entries;
  }

  Entry read_entry(od::value& value, std::string_view key) {
    const std::size_t object_at = here();
    od::object object;
    if (auto error = value.get_object().get(object)) {
      fail_value(error, value.type(), od::json_type::object, "an entry of " + quoted(key));
    }
    Entry entry;
    std::array<bool, static_cast<std::size_t>(Field::Count)> seen{};
    std::vector<std::string> other_names;  // the ignored members, for the duplicate check
    for (auto member_result : object) {
      od::field member;
      check(std::move(member_result).get(member));
      const std::size_t name_at = name_offset(member);
      const std::string_view name = read_name(member);

      std::size_t index = 0;
      while (index < kFieldNames.size() && kFieldNames[index] != name) ++index;
      if (index == kFieldNames.size()) {
        for (const auto& other : other_names) {
          if (other == name) fail_at(text_, name_at, "duplicate field " + quoted(name));
        }
        other_names.emplace_back(name);
        skip_value(member.value(), kEntryMemberDepth);
        continue;
      }
      if (seen[index]) fail_at(text_, name_at, "duplicate field " + quoted(name));
      seen[index] = true;
      read_field(static_cast<Field>(index), member.value(), entry);
    }
    for (const Field required : {Field::Lang, Field::Prob, Field::Category}) {
      const auto index = static_cast<std::size_t>(required);
      if (!seen[index]) fail_at(text_, object_at, "missing field " + quoted(kFieldNames[index]));
    }
    return entry;
  }

  void read_field(Field field, od::value& value, Entry& entry) {
    const std::string context = "field " + quoted(kFieldNames[static_cast<std::size_t>(field)]);
    switch (field) {
      case Field::Lang:
        entry.lang = read_string(value, context);
        return;
      case Field::Category:
        entry.category = read_string(value, context);
        return;
      case Field::Prob:
        // get_double reads integers as well: "prob": 100 is 100.0.
        if (auto error = value.get_double().get(entry.prob)) {
          fail_value(error, value.type(), od::json_type::number, context);
        }
        return;
      case Field::LatinWord: {
        bool is_null = false;
        auto error = value.is_null().get(is_null);
        if (!error && is_null) {
          entry.latin_word.reset();
          return;
        }
        std::string_view text;
        if (!error) error = value.get_string().get(text);
        if (error) fail_value(error, value.type(), od::json_type::string, context, true);
        entry.latin_word.emplace(text);
        return;
      }
      case Field::Count:
        break;
    }
  }

  std::string read_string(od::value& value, std::string_view context) {
    std::string_view text;
    if (auto error = value.get_string().get(text)) {
      fail_value(error, value.type(), od::json_type::string, context);
    }
    return std::string(text);
  }

  // Reads a value that is not kept, all the way down, so that it is validated too. Nested
  // arrays and objects are walked with an explicit stack rather than by recursion, so the
  // nesting of a document costs heap, never call stack. `depth` is the nesting level the
  // value would open (the root object is level 1); past kMaxLexiconNesting the document is
  // refused before the parser enters the container.
  void skip_value(od::value& value, std::size_t depth) {
    struct Frame {
      bool is_object = false;
      bool started = false;  // the current element was read: advance before the next test
      od::array_iterator element;
      od::array_iterator elements_end;
      od::object_iterator member;
      od::object_iterator members_end;
    };
    std::vector<Frame> stack;
    const auto refuse_past_limit = [this](std::size_t level) {
      if (level > kMaxLexiconNesting) fail_at(text_, here(), syntax_error(simdjson::DEPTH_ERROR));
    };

    // Validates a scalar, or opens a container and pushes its frame.
    const auto enter = [&](od::value& v) {
      od::json_type type;
      check(v.type().get(type));
      switch (type) {
        case od::json_type::object: {
          refuse_past_limit(depth + stack.size());
          od::object object;
          check(v.get_object().get(object));
          Frame frame;
          frame.is_object = true;
          check(object.begin().get(frame.member));
          check(object.end().get(frame.members_end));
          stack.push_back(frame);
          return;
        }
        case od::json_type::array: {
          refuse_past_limit(depth + stack.size());
          od::array array;
          check(v.get_array().get(array));
          Frame frame;
          check(array.begin().get(frame.element));
          check(array.end().get(frame.elements_end));
          stack.push_back(frame);
          return;
        }
        case od::json_type::number: {
          double number;
          if (auto error = v.get_double().get(number)) fail_value(error, v.type(), type, "");
          return;
        }
        case od::json_type::string: {
          std::string_view text;
          if (auto error = v.get_string().get(text)) fail_value(error, v.type(), type, "");
          return;
        }
        case od::json_type::boolean: {
          bool flag;
          if (auto error = v.get_bool().get(flag)) fail_value(error, v.type(), type, "");
          return;
        }
        case od::json_type::null: {
          bool is_null = false;
          auto error = v.is_null().get(is_null);
          if (!error && !is_null) error = simdjson::INCORRECT_TYPE;
          if (error) fail_value(error, v.type(), type, "");
          return;
        }
      }
    };

    enter(value);
    while (!stack.empty()) {
      // The same steps as a range-for over the container, taken one element at a time; an
      // element that opens a container is finished (its frame popped) before its parent
      // advances, which is the order the parser reads in.
      Frame& frame = stack.back();
      if (frame.is_object) {
        if (frame.started) ++frame.member;
        if (!(frame.member != frame.members_end)) {
          stack.pop_back();
          continue;
        }
        frame.started = true;
        od::field member;
        check((*frame.member).get(member));
        read_name(member);
        enter(member.value());  // may push, which invalidates `frame`
      } else {
        if (frame.started) ++frame.element;
        if (!(frame.element != frame.elements_end)) {
          stack.pop_back();
          continue;
        }
        frame.started = true;
        od::value element;
        check((*frame.element).get(element));
        enter(element);  // may push, which invalidates `frame`
      }
    }
  }

  std::string_view text_;
  simdjson::padded_string padded_;  // the parser reads up to SIMDJSON_PADDING bytes past the end
  od::parser parser_;
  od::document doc_;
};

}  // namespace

Lexicon parse_lexicon(std::string_view json) { return Reader(json).read(); }

const Lexicon& detail::LexiconOnce::get() {
  if (!done_.load(std::memory_order_acquire)) {
    std::call_once(once_, [this] {
      try {
        lexicon_ = parse_lexicon(source_());
      } catch (const InternalError& e) {
        error_ = e.what();
      }
    });
    // The release store publishes what call_once wrote to a caller that sees it set.
    done_.store(true, std::memory_order_release);
  }
  if (error_) throw InternalError(*error_);
  return lexicon_;
}

const Lexicon& lexicon() {
  static detail::LexiconOnce built_in(&embedded::master_json);
  return built_in.get();
}

}  // namespace kelvora
