#include "module/convert.hpp"

#include <algorithm>
#include <array>
#include <iterator>

#include "module/errors.hpp"

namespace kelvora::py {
namespace {

// Dictionary keys, interned once.
enum Key : int {
  kText, kIsPunct, kCharOffset, kToken, kIndex, kEntries, kStem, kSemantic, kConfidence,
  kLang, kLatinWord, kProb, kCategory, kMatchedStem, kStrippedPrefix, kStrippedSuffix,
  kNormalized, kOriginal, kScript, kMethod, kSpans, kTokens, kStats, kStart, kEnd, kLatin,
  kEntities, kEntityType, kTokenIndices, kNerTag, kKeyCount
};
constexpr const char* kKeyNames[kKeyCount] = {
    "text", "is_punct", "char_offset", "token", "index", "entries", "stem", "semantic",
    "confidence", "lang", "latin_word", "prob", "category", "matched_stem", "stripped_prefix",
    "stripped_suffix", "normalized", "original", "script", "method", "spans", "tokens", "stats",
    "start", "end", "latin", "entities", "entity_type", "token_indices", "ner_tag"};
PyObject* g_keys[kKeyCount] = {};

// Label values that recur in every result: shared str objects instead of a new one each time.
constexpr const char* kLabelValues[] = {
    "PUNCT", "EMAIL", "URL", "PHONE", "PERCENT", "DECIMAL", "CARDINAL", "DATE", "TIME", "MONEY",
    "MEASURE", "ADDRESS", "ORDINAL", "FRACTION", "PERSON", "LOC", "ORG", "FACILITY", "EVENT",
    "MISC", "darija", "fr", "en", "es", "num", "punct", "other", "unknown", "arabic", "latin",
    "mixed", "normalize_arabic", "arabizi_to_arabic", "none"};
// The label objects, found by text in a small open-addressed table: a label lookup happens
// for nearly every value of a result, and this costs a few byte loads where a std::hash and
// a bucket division would cost more than building the dict entry.
constexpr std::size_t kLabelCount = std::size(kLabelValues);
constexpr std::size_t kLabelSlots = 128;  // a power of two, under a third full
static_assert(kLabelCount * 3 <= kLabelSlots);
struct LabelSlot {
  std::string_view text;
  PyObject* object = nullptr;  // nullptr: empty slot
};
LabelSlot g_label_slots[kLabelSlots] = {};
// Semantic tags by enumerator, for the tag fields.
PyObject* g_tag_labels[kSemanticTagCount] = {};
// The keys of a TokenAnalysis dict in order, every value None.
PyObject* g_analysis_template = nullptr;
// The code-switch statistics: their label objects, and a dict of them in order, values None.
PyObject* g_stat_labels[kStatLabels.size()] = {};
PyObject* g_stats_template = nullptr;

std::size_t label_slot(std::string_view text) noexcept {
  if (text.empty()) return 0;
  const std::size_t h = text.size() * 31u + static_cast<unsigned char>(text.front()) * 7u +
                        static_cast<unsigned char>(text.back());
  return h & (kLabelSlots - 1);
}

PyObject* find_label(std::string_view text) noexcept {
  for (std::size_t i = label_slot(text);; i = (i + 1) & (kLabelSlots - 1)) {
    const LabelSlot& slot = g_label_slots[i];
    if (!slot.object) return nullptr;
    if (slot.text == text) return slot.object;
  }
}

PyObject* key(Key k) noexcept { return g_keys[k]; }

// Sets d[k] = value, consuming value; false (exception set) on failure.
bool set(PyObject* dict, Key k, Ref value) noexcept {
  if (!value) return fail();
  return PyDict_SetItem(dict, key(k), value.get()) == 0 || fail();
}

Ref optional_str(const std::optional<std::string_view>& text) noexcept {
  return text ? str(*text) : Ref::borrow(Py_None);
}

Ref optional_label(const std::optional<std::string_view>& text) noexcept {
  return text ? label(*text) : Ref::borrow(Py_None);
}

Ref size(std::size_t n) noexcept { return Ref(PyLong_FromSize_t(n)); }
Ref real(double x) noexcept { return Ref(PyFloat_FromDouble(x)); }
Ref boolean(bool b) noexcept { return Ref::borrow(b ? Py_True : Py_False); }

Ref new_dict() noexcept { return Ref(PyDict_New()); }


// Code points of a token text; texts from Python are valid UTF-8, so every byte that is not
// a continuation byte starts one.
std::size_t code_points_of(std::string_view utf8) noexcept {
  std::size_t n = 0;
  for (const char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// A token's text: cut out of the phrase it was found in when there is one, else decoded.
Ref token_text(std::string_view token, std::size_t char_offset, const CodeUnits* phrase) noexcept {
  if (!phrase) return str(token);
  return phrase->slice(char_offset, char_offset + code_points_of(token));
}

Ref tag_value(const OptionalTag& tag) noexcept {
  return Ref::borrow(tag ? g_tag_labels[static_cast<std::size_t>(*tag)] : Py_None);
}

Ref stem_to_dict(const StemMatch& stem) noexcept {
  Ref d = new_dict();
  if (!d) return d;
  if (!set(d.get(), kMatchedStem, str(stem.matched_stem)) ||
      !set(d.get(), kStrippedPrefix, optional_str(stem.stripped_prefix)) ||
      !set(d.get(), kStrippedSuffix, optional_str(stem.stripped_suffix)) ||
      !set(d.get(), kNormalized, boolean(stem.normalized)))
    return Ref();
  return d;
}

Ref entries_to_list(std::span<const Entry> entries) noexcept {
  return list_of(entries, [](const Entry& e) { return entry_to_dict(e); });
}

const Entry* first_entry(const TokenAnalysis& a) noexcept {
  return a.entries.empty() ? nullptr : &a.entries.front();
}

// The value of one selectable field, or an empty Ref with no exception for an unknown name.
bool field_value(const TokenAnalysis& a, std::string_view name, Ref& out, bool& known,
                 const CodeUnits* phrase) noexcept {
  known = true;
  const Entry* first = first_entry(a);
  if (name == "token") out = token_text(a.token, a.char_offset, phrase);
  else if (name == "index") out = size(a.index);
  else if (name == "char_offset") out = size(a.char_offset);
  else if (name == "entries") out = entries_to_list(a.entries);
  else if (name == "stem") out = a.stem ? stem_to_dict(*a.stem) : Ref::borrow(Py_None);
  else if (name == "semantic") out = tag_value(a.semantic);
  else if (name == "confidence") out = real(a.confidence);
  else if (name == "lang") out = first ? label(first->lang) : Ref::borrow(Py_None);
  else if (name == "latin")
    out = first && first->latin_word ? str(*first->latin_word) : Ref::borrow(Py_None);
  else if (name == "category") out = first ? label(first->category) : Ref::borrow(Py_None);
  else known = false;
  return !known || out || fail();
}

}  // namespace

bool intern_result_strings() noexcept {
  for (int k = 0; k < kKeyCount; ++k) {
    if (g_keys[k]) continue;
    g_keys[k] = PyUnicode_InternFromString(kKeyNames[k]);
    if (!g_keys[k]) return false;
  }
  if (!g_analysis_template) {
    Ref d(PyDict_New());
    if (!d) return false;
    for (Key k : {kToken, kIndex, kCharOffset, kEntries, kStem, kSemantic, kConfidence}) {
      if (PyDict_SetItem(d.get(), g_keys[k], Py_None) != 0) return false;
    }
    g_analysis_template = d.release();
  }
  if (g_tag_labels[0]) return true;  // made by an earlier module creation
  for (const char* text : kLabelValues) {
    const std::string_view view(text);
    if (find_label(view)) continue;  // left by an earlier attempt that failed further on
    PyObject* object = PyUnicode_InternFromString(text);
    if (!object) return false;
    std::size_t i = label_slot(view);
    while (g_label_slots[i].object) i = (i + 1) & (kLabelSlots - 1);
    g_label_slots[i] = LabelSlot{view, object};
  }
  for (std::size_t t = 0; t < kSemanticTagCount; ++t) {
    PyObject* object = find_label(tag_name(static_cast<SemanticTag>(t)));
    if (!object) {
      PyErr_SetString(PyExc_SystemError, "a semantic tag is missing from the label values");
      return false;
    }
    g_tag_labels[t] = object;
  }
  Ref stats(PyDict_New());
  if (!stats) return false;
  for (std::size_t k = 0; k < kStatLabels.size(); ++k) {
    g_stat_labels[k] = find_label(kStatLabels[k]);
    if (!g_stat_labels[k]) {
      PyErr_SetString(PyExc_SystemError, "a statistics label is missing from the label values");
      return false;
    }
    if (PyDict_SetItem(stats.get(), g_stat_labels[k], Py_None) != 0) return false;
  }
  g_stats_template = stats.release();
  return true;
}

bool CodeUnits::holds_surrogate() const noexcept {
  auto any = [&](const auto* units) {
    bool found = false;  // no early exit: the loop stays branch-free and vectorises
    for (std::size_t i = 0; i < length; ++i) found |= (units[i] & 0xFFFFF800u) == 0xD800u;
    return found;
  };
  if (kind == PyUnicode_2BYTE_KIND) return any(static_cast<const Py_UCS2*>(data));
  if (kind == PyUnicode_4BYTE_KIND) return any(static_cast<const Py_UCS4*>(data));
  return false;  // one byte holds no surrogate
}

Ref CodeUnits::slice(std::size_t begin, std::size_t end) const noexcept {
  if (begin > end || end > length) {
    PyErr_SetString(PyExc_SystemError, "token outside its phrase");
    return Ref();
  }
  return Ref(PyUnicode_FromKindAndData(kind, static_cast<const char*>(data) + begin * kind,
                                       static_cast<Py_ssize_t>(end - begin)));
}

namespace {

constexpr bool is_continuation(unsigned char b) noexcept { return (b & 0xC0) == 0x80; }

// Writes the code points of text, known to be made of well-formed one- to three-byte
// sequences, into the units of a new str.
template <class Unit>
void write_units(std::string_view text, Unit* out) noexcept {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned char b = s[i];
    if (b < 0x80) {
      *out++ = b;
      i += 1;
    } else if (b < 0xE0) {
      *out++ = static_cast<Unit>(((b & 0x1F) << 6) | (s[i + 1] & 0x3F));
      i += 2;
    } else {
      *out++ = static_cast<Unit>(((b & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F));
      i += 3;
    }
  }
}

}  // namespace

// Most texts here are ASCII (CPython's decoder has its fastest path for them) or Arabic, for
// which CPython's decoder starts a one-byte result and widens it on the first letter. For a
// text of well-formed sequences of up to three bytes, two passes build the str at its final
// width at once: one to count and find the largest code point, one to write. Anything else
// (four-byte sequences, anything malformed, texts of at most one code point, which CPython
// answers with shared objects) goes to CPython's decoder.
Ref str(std::string_view text) noexcept {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t length = 0;
  unsigned maxchar = 0;
  bool plain = true;
  for (std::size_t i = 0; i < n && plain;) {
    const unsigned char b = s[i];
    if (b < 0x80) {
      i += 1;
    } else if (b >= 0xC2 && b < 0xE0 && i + 1 < n && is_continuation(s[i + 1])) {
      maxchar = std::max(maxchar, static_cast<unsigned>(((b & 0x1F) << 6) | (s[i + 1] & 0x3F)));
      i += 2;
    } else if (b >= 0xE0 && b < 0xF0 && i + 2 < n && is_continuation(s[i + 1]) &&
               is_continuation(s[i + 2])) {
      const unsigned cp = ((b & 0x0Fu) << 12) | ((s[i + 1] & 0x3Fu) << 6) | (s[i + 2] & 0x3Fu);
      if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) plain = false;  // overlong, surrogate
      maxchar = std::max(maxchar, cp);
      i += 3;
    } else {
      plain = false;
    }
    ++length;
  }
  if (!plain || maxchar < 0x80 || length <= 1) {
    return Ref(PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(n), "strict"));
  }
  Ref out(PyUnicode_New(static_cast<Py_ssize_t>(length), static_cast<Py_UCS4>(maxchar)));
  if (!out) return out;
  switch (PyUnicode_KIND(out.get())) {
    case PyUnicode_1BYTE_KIND:
      write_units(text, PyUnicode_1BYTE_DATA(out.get()));
      break;
    default:
      write_units(text, PyUnicode_2BYTE_DATA(out.get()));
      break;
  }
  return out;
}

Ref label(std::string_view text) noexcept {
  if (PyObject* object = find_label(text)) return Ref::borrow(object);
  return str(text);
}

Ref tokens_to_list(const std::vector<Token>& tokens) noexcept {
  return list_of(tokens, [](const Token& t) {
    Ref d = new_dict();
    if (!d || !set(d.get(), kText, str(t.text)) || !set(d.get(), kIsPunct, boolean(t.is_punct)) ||
        !set(d.get(), kCharOffset, size(t.char_offset)))
      return Ref();
    return d;
  });
}

Ref token_spans_to_list(const std::vector<TokenSpan>& spans, const CodeUnits& text) noexcept {
  return list_of(spans, [&](const TokenSpan& t) {
    Ref d = new_dict();
    if (!d || !set(d.get(), kText, text.slice(t.begin, t.end)) ||
        !set(d.get(), kIsPunct, boolean(t.is_punct)) || !set(d.get(), kCharOffset, size(t.begin)))
      return Ref();
    return d;
  });
}

Ref entry_to_dict(const Entry& entry) noexcept {
  Ref d = new_dict();
  if (!d) return d;
  const std::optional<std::string_view> latin =
      entry.latin_word ? std::optional<std::string_view>(*entry.latin_word) : std::nullopt;
  if (!set(d.get(), kLang, label(entry.lang)) || !set(d.get(), kLatinWord, optional_str(latin)) ||
      !set(d.get(), kProb, real(entry.prob)) || !set(d.get(), kCategory, label(entry.category)))
    return Ref();
  return d;
}

namespace {

Ref analysis_dict(const TokenAnalysis& a, const CodeUnits* phrase) noexcept {
  // A copy of a dict that already holds the seven keys in order: a new dict filled key by key
  // outgrows its first table at the sixth key and is rebuilt; the copy is made at its final
  // size in one step, and each set below only replaces a value.
  Ref d(PyDict_Copy(g_analysis_template));
  if (!d) return d;
  if (!set(d.get(), kToken, token_text(a.token, a.char_offset, phrase)) ||
      !set(d.get(), kIndex, size(a.index)) ||
      !set(d.get(), kCharOffset, size(a.char_offset)) ||
      !set(d.get(), kEntries, entries_to_list(a.entries)) ||
      !set(d.get(), kStem, a.stem ? stem_to_dict(*a.stem) : Ref::borrow(Py_None)) ||
      !set(d.get(), kSemantic, tag_value(a.semantic)) ||
      !set(d.get(), kConfidence, real(a.confidence)))
    return Ref();
  return d;
}

}  // namespace

Ref analysis_to_dict(const TokenAnalysis& a) noexcept { return analysis_dict(a, nullptr); }

Ref analyses_to_list(const std::vector<TokenAnalysis>& analyses,
                     const CodeUnits* phrase) noexcept {
  return list_of(analyses, [&](const TokenAnalysis& a) { return analysis_dict(a, phrase); });
}

Ref compact_to_list(const std::vector<TokenAnalysis>& analyses, const CodeUnits* phrase) noexcept {
  return list_of(analyses, [&](const TokenAnalysis& a) {
    Ref d = new_dict();
    const Entry* first = first_entry(a);
    if (!d || !set(d.get(), kToken, token_text(a.token, a.char_offset, phrase)) || !set(d.get(), kIndex, size(a.index)) ||
        !set(d.get(), kLang, first ? label(first->lang) : Ref::borrow(Py_None)))
      return Ref();
    return d;
  });
}

Ref selected_fields_to_list(const std::vector<TokenAnalysis>& analyses,
                            const std::vector<std::string>& fields,
                            const CodeUnits* phrase) noexcept {
  // Field names are matched against interned keys once, not once per token. A name given
  // again would only set its key again, to an equal value and in the same position, so each
  // key is kept at its first mention: the work per token is bounded by the key table, not by
  // the length of fields.
  std::array<std::pair<std::string_view, PyObject*>, kKeyCount> selected{};
  std::array<bool, kKeyCount> seen{};
  std::size_t count = 0;
  for (const std::string& name : fields) {
    for (int k = 0; k < kKeyCount; ++k) {
      if (name == kKeyNames[k]) {
        if (!seen[k]) {
          seen[k] = true;
          selected[count++] = {kKeyNames[k], g_keys[k]};
        }
        break;
      }
    }
  }
  const std::span<const std::pair<std::string_view, PyObject*>> chosen(selected.data(), count);
  return list_of(analyses, [&](const TokenAnalysis& a) {
    Ref d = new_dict();
    if (!d) return d;
    for (const auto& [name, key_object] : chosen) {
      Ref value;
      bool known = false;
      if (!field_value(a, name, value, known, phrase)) return Ref();
      if (!known) continue;
      if (PyDict_SetItem(d.get(), key_object, value.get()) != 0) return Ref();
    }
    return d;
  });
}

Ref normalize_to_dict(std::string_view original, const NormalizeResult& result) noexcept {
  Ref d = new_dict();
  if (!d) return d;
  if (!set(d.get(), kOriginal, str(original)) || !set(d.get(), kNormalized, str(result.normalized)) ||
      !set(d.get(), kScript, label(script_name(result.script))) ||
      !set(d.get(), kMethod, label(result.method)))
    return Ref();
  return d;
}

Ref code_switch_to_dict(const CodeSwitchResult& result, const CodeUnits* phrase) noexcept {
  // Token texts of the transliteration are not in the phrase.
  const CodeUnits* source = result.tokens_of_phrase ? phrase : nullptr;
  Ref spans = list_of(result.spans, [](const CodeSwitchSpan& s) {
    Ref d = new_dict();
    if (!d || !set(d.get(), kText, str(s.text)) || !set(d.get(), kLang, label(s.lang)) ||
        !set(d.get(), kStart, size(s.start)) || !set(d.get(), kEnd, size(s.end)))
      return Ref();
    return d;
  });
  if (!spans) return spans;
  Ref tokens = list_of(result.tokens, [&](const CodeSwitchToken& t) {
    Ref d = new_dict();
    if (!d || !set(d.get(), kToken, token_text(t.token, t.char_offset, source)) || !set(d.get(), kIndex, size(t.index)) ||
        !set(d.get(), kLang, label(t.lang)) || !set(d.get(), kLatin, optional_str(t.latin)) ||
        !set(d.get(), kConfidence, real(t.confidence)))
      return Ref();
    return d;
  });
  if (!tokens) return tokens;
  // A copy of the eight labels in order, so the dict is made at its final size at once.
  Ref stats(PyDict_Copy(g_stats_template));
  if (!stats) return stats;
  for (std::size_t k = 0; k < kStatLabels.size(); ++k) {
    Ref value = real(result.stats[k]);
    if (!value || PyDict_SetItem(stats.get(), g_stat_labels[k], value.get()) != 0) return Ref();
  }
  Ref d = new_dict();
  if (!d || !set(d.get(), kSpans, std::move(spans)) || !set(d.get(), kTokens, std::move(tokens)) ||
      !set(d.get(), kStats, std::move(stats)))
    return Ref();
  return d;
}

Ref ner_to_dict(const NerResult& result, const CodeUnits* phrase) noexcept {
  Ref entities = list_of(result.entities, [](const Entity& e) {
    Ref d = new_dict();
    if (!d || !set(d.get(), kText, str(e.text)) ||
        !set(d.get(), kEntityType, label(e.entity_type)) || !set(d.get(), kStart, size(e.start)) ||
        !set(d.get(), kEnd, size(e.end)) ||
        !set(d.get(), kTokenIndices,
             list_of(e.token_indices, [](std::size_t k) { return size(k); })) ||
        !set(d.get(), kConfidence, real(e.confidence)))
      return Ref();
    return d;
  });
  if (!entities) return entities;
  Ref tokens = list_of(result.tokens, [&](const NerToken& t) {
    Ref d = new_dict();
    if (!d || !set(d.get(), kToken, token_text(t.token, t.char_offset, phrase)) || !set(d.get(), kIndex, size(t.index)) ||
        !set(d.get(), kNerTag, optional_label(t.ner_tag)))
      return Ref();
    return d;
  });
  if (!tokens) return tokens;
  Ref d = new_dict();
  if (!d || !set(d.get(), kEntities, std::move(entities)) || !set(d.get(), kTokens, std::move(tokens)))
    return Ref();
  return d;
}

}  // namespace kelvora::py
