// Conversion of the core's records into new Python objects: one function per record kind,
// every dict with the key order its record defines. Keys and fixed label values are interned
// once at module creation. Every function returns a new reference, or nullptr with an
// exception set.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "codeswitch/codeswitch.hpp"
#include "lexicon/lexicon.hpp"
#include "module/pyref.hpp"
#include "ner_mod/ner.hpp"
#include "router/word_analysis.hpp"
#include "textprep/script.hpp"
#include "tokenizer/tokenizer.hpp"

namespace kelvora::py {

// The code points of a str in the interpreter's own storage: one unit of `kind` bytes (1, 2
// or 4) per code point. Token texts are cut out of it instead of being decoded from UTF-8.
// Borrowed from the str, which must outlive it.
struct CodeUnits {
  int kind = PyUnicode_1BYTE_KIND;
  const void* data = nullptr;
  std::size_t length = 0;

  static CodeUnits of(PyObject* str) noexcept {
    return {static_cast<int>(PyUnicode_KIND(str)), PyUnicode_DATA(str),
            static_cast<std::size_t>(PyUnicode_GET_LENGTH(str))};
  }
  bool holds_surrogate() const noexcept;
  // A new str of the code points [begin, end); nullptr with an exception set on failure.
  Ref slice(std::size_t begin, std::size_t end) const noexcept;
};

bool intern_result_strings() noexcept;

// A new list of converted items; conv(item) returns a Ref.
template <class Range, class Conv>
Ref list_of(const Range& items, Conv conv) noexcept {
  Ref list(PyList_New(static_cast<Py_ssize_t>(std::size(items))));
  if (!list) return list;
  Py_ssize_t k = 0;
  for (const auto& item : items) {
    Ref value = conv(item);
    if (!value) return Ref();
    PyList_SET_ITEM(list.get(), k++, value.release());  // steals the reference
  }
  return list;
}

// A function of the fast calling convention with keywords, as a method table takes it.
template <PyObject* (*F)(PyObject*, PyObject* const*, Py_ssize_t, PyObject*)>
constexpr PyCFunction fastcall() {
  return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(F));
}

Ref str(std::string_view text) noexcept;
// A label value (a language, an entity type, a semantic tag ...): the one shared str of each
// known label, a new str for any other text.
Ref label(std::string_view text) noexcept;

Ref tokens_to_list(const std::vector<Token>& tokens) noexcept;
// The token dicts of spans of `text`, their texts cut out of it.
Ref token_spans_to_list(const std::vector<TokenSpan>& spans, const CodeUnits& text) noexcept;
Ref entry_to_dict(const Entry& entry) noexcept;
Ref analysis_to_dict(const TokenAnalysis& analysis) noexcept;
// The converters of a phrase's analyses take the phrase itself, when the analyses were made
// of it, as `phrase`: every token text is then the run of code points at its char_offset and
// is cut out of the phrase. Without it the texts are decoded from UTF-8.
Ref analyses_to_list(const std::vector<TokenAnalysis>& analyses,
                     const CodeUnits* phrase = nullptr) noexcept;
Ref compact_to_list(const std::vector<TokenAnalysis>& analyses,
                    const CodeUnits* phrase = nullptr) noexcept;
// The selected fields of each analysis, in the caller's order; unknown names are skipped.
Ref selected_fields_to_list(const std::vector<TokenAnalysis>& analyses,
                            const std::vector<std::string>& fields,
                            const CodeUnits* phrase = nullptr) noexcept;
Ref normalize_to_dict(std::string_view original, const NormalizeResult& result) noexcept;
Ref code_switch_to_dict(const CodeSwitchResult& result, const CodeUnits* phrase = nullptr) noexcept;
Ref ner_to_dict(const NerResult& result, const CodeUnits* phrase = nullptr) noexcept;

}  // namespace kelvora::py
