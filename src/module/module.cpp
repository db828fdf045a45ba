// The kelvora extension module: creation, the function table and one wrapper per function.
// A wrapper binds and converts its arguments, calls one core analysis and converts the
// result; no analysis logic lives here.
#include <array>
#include <atomic>
#include <cstdint>

#include "codeswitch/codeswitch.hpp"
#include "lexicon/lexicon.hpp"
#include "module/binding.hpp"
#include "module/convert.hpp"
#include "module/errors.hpp"
#include "ner_mod/ner.hpp"
#include "router/analyze.hpp"
#include "router/route_phrase.hpp"
#include "router/word_analysis.hpp"
#include "textprep/arabic.hpp"
#include "textprep/arabizi.hpp"
#include "textprep/script.hpp"
#include "tokenizer/tokenizer.hpp"

namespace kelvora::py {
namespace {

constexpr Signature kRunCodeswitch{"run_codeswitch", 1, {Param::Phrase}};
constexpr Signature kLookup{"lookup", 1, {Param::Word}};
constexpr Signature kNormalizeArabic{"normalize_arabic", 1, {Param::Text}};
constexpr Signature kArabiziToArabic{"arabizi_to_arabic", 1, {Param::Text}};
constexpr Signature kNormalize{"normalize", 1, {Param::Text}};
constexpr Signature kTokenize{"tokenize", 1, {Param::Text}};
constexpr Signature kDetectScript{"detect_script", 1, {Param::Text}};

// The tokens of a phrase held both as a str and as its UTF-8: tokenized over the str's own
// storage, so the UTF-8 is only walked to cut the token texts, never decoded.
std::vector<TokenSpan> spans_of(const CodeUnits& text) {
  switch (text.kind) {
    case PyUnicode_1BYTE_KIND:
      return token_spans({static_cast<const unsigned char*>(text.data), text.length});
    case PyUnicode_2BYTE_KIND:
      return token_spans({static_cast<const char16_t*>(text.data), text.length});
    default:
      return token_spans({static_cast<const char32_t*>(text.data), text.length});
  }
}

// Binds a one-parameter function's argument and converts it to UTF-8.
bool one_text(const Signature& sig, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
              std::string_view& text) {
  PyObject* slots[1];
  return bind(sig, args, nargs, kwnames, slots) && to_text(sig.params[0], slots[0], text);
}

// Every wrapper body runs inside this: no C++ exception crosses into the interpreter.
template <class Body>
PyObject* guarded(Body body) noexcept {
  try {
    return body();
  } catch (...) {
    return translate_exception();
  }
}

PyObject* analyze(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guarded([&]() -> PyObject* {
    AnalyzeArguments arguments;
    if (!bind_analyze(args, nargs, kwnames, arguments)) return nullptr;
    const std::string_view phrase = arguments.phrase;
    const auto& mode = arguments.mode;
    const auto& fields = arguments.fields;
    const CodeUnits units = CodeUnits::of(arguments.phrase_object);
    const Lexicon& lex = lexicon();
    switch (parse_analyze_mode(mode)) {
      case AnalyzeMode::Ner:
        return ner_to_dict(
                   recognize_entities(lex, phrase, spans_of(units), NerConfig{}),
                   &units)
            .release();
      case AnalyzeMode::CodeSwitch:
        return code_switch_to_dict(
                   detect_code_switch(lex, phrase, spans_of(units)), &units)
            .release();
      case AnalyzeMode::Compact:
        return compact_to_list(route_spans(lex, phrase, spans_of(units), AnalysisConfig{}),
                               &units)
            .release();
      case AnalyzeMode::Full:
        break;
    }
    const auto analyses = route_spans(lex, phrase, spans_of(units), AnalysisConfig{});
    return (fields ? selected_fields_to_list(analyses, *fields, &units)
                   : analyses_to_list(analyses, &units))
        .release();
  });
}

PyObject* run_ner(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guarded([&]() -> PyObject* {
    RunNerArguments arguments;
    if (!bind_run_ner(args, nargs, kwnames, arguments)) return nullptr;
    const std::string_view phrase = arguments.phrase;
    const auto& labels = arguments.labels;
    const NerConfig& config = arguments.config;
    const CodeUnits units = CodeUnits::of(arguments.phrase_object);
    NerResult result = recognize_entities(lexicon(), phrase, spans_of(units), config);
    if (labels) filter_by_labels(result, *labels);
    return ner_to_dict(result, &units).release();
  });
}

PyObject* run_codeswitch(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guarded([&]() -> PyObject* {
    std::string_view phrase;
    PyObject* slots[1];
    if (!bind(kRunCodeswitch, args, nargs, kwnames, slots) ||
        !to_text(Param::Phrase, slots[0], phrase))
      return nullptr;
    const CodeUnits units = CodeUnits::of(slots[0]);
    return code_switch_to_dict(detect_code_switch(lexicon(), phrase, spans_of(units)),
                               &units)
        .release();
  });
}

PyObject* lookup(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guarded([&]() -> PyObject* {
    std::string_view word;
    if (!one_text(kLookup, args, nargs, kwnames, word)) return nullptr;
    return analysis_to_dict(analyze_word(lexicon(), word, false, false)).release();
  });
}

PyObject* normalize_arabic_fn(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                              PyObject* kwnames) {
  return guarded([&]() -> PyObject* {
    PyObject* slots[1];
    CodeUnits text;
    if (!bind(kNormalizeArabic, args, nargs, kwnames, slots) ||
        !to_code_units(Param::Text, slots[0], text))
      return nullptr;
    // The result is written in the text's own width, then copied into the new str, which
    // CPython narrows to the smallest width that holds it.
    alignas(char32_t) std::array<char, 1024> small;
    std::vector<char> large;
    char* out = small.data();
    if (text.length * text.kind > small.size()) {
      large.resize(text.length * text.kind);
      out = large.data();
    }
    std::size_t written = 0;
    switch (text.kind) {
      case PyUnicode_1BYTE_KIND:
        written = normalize_arabic({static_cast<const unsigned char*>(text.data), text.length},
                                   reinterpret_cast<unsigned char*>(out));
        break;
      case PyUnicode_2BYTE_KIND:
        written = normalize_arabic({static_cast<const char16_t*>(text.data), text.length},
                                   reinterpret_cast<char16_t*>(out));
        break;
      default:
        written = normalize_arabic({static_cast<const char32_t*>(text.data), text.length},
                                   reinterpret_cast<char32_t*>(out));
        break;
    }
    return PyUnicode_FromKindAndData(text.kind, out, static_cast<Py_ssize_t>(written));
  });
}

PyObject* arabizi_to_arabic_fn(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                               PyObject* kwnames) {
  return guarded([&]() -> PyObject* {
    std::string_view text;
    if (!one_text(kArabiziToArabic, args, nargs, kwnames, text)) return nullptr;
    return str(arabizi_to_arabic(text)).release();
  });
}

PyObject* normalize_fn(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guarded([&]() -> PyObject* {
    std::string_view text;
    if (!one_text(kNormalize, args, nargs, kwnames, text)) return nullptr;
    return normalize_to_dict(text, normalize(text)).release();
  });
}

PyObject* tokenize_fn(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guarded([&]() -> PyObject* {
    PyObject* slots[1];
    CodeUnits text;
    if (!bind(kTokenize, args, nargs, kwnames, slots) ||
        !to_code_units(Param::Text, slots[0], text))
      return nullptr;
    return token_spans_to_list(spans_of(text), text).release();
  });
}

PyObject* detect_script_fn(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                           PyObject* kwnames) {
  return guarded([&]() -> PyObject* {
    std::string_view text;
    if (!one_text(kDetectScript, args, nargs, kwnames, text)) return nullptr;
    return str(script_name(detect_script(text))).release();
  });
}


// Docstrings hold the signature alone, so Python reports it as __text_signature__ and the
// functions have no __doc__ text.
PyMethodDef g_functions[] = {
    {"analyze", fastcall<analyze>(), METH_FASTCALL | METH_KEYWORDS,
     "analyze(phrase, mode=None, fields=None)\n--\n\n"},
    {"run_ner", fastcall<run_ner>(), METH_FASTCALL | METH_KEYWORDS,
     "run_ner(phrase, labels=None, config=None)\n--\n\n"},
    {"run_codeswitch", fastcall<run_codeswitch>(), METH_FASTCALL | METH_KEYWORDS,
     "run_codeswitch(phrase)\n--\n\n"},
    {"lookup", fastcall<lookup>(), METH_FASTCALL | METH_KEYWORDS, "lookup(word)\n--\n\n"},
    {"normalize_arabic", fastcall<normalize_arabic_fn>(), METH_FASTCALL | METH_KEYWORDS,
     "normalize_arabic(text)\n--\n\n"},
    {"arabizi_to_arabic", fastcall<arabizi_to_arabic_fn>(), METH_FASTCALL | METH_KEYWORDS,
     "arabizi_to_arabic(text)\n--\n\n"},
    {"normalize", fastcall<normalize_fn>(), METH_FASTCALL | METH_KEYWORDS,
     "normalize(text)\n--\n\n"},
    {"tokenize", fastcall<tokenize_fn>(), METH_FASTCALL | METH_KEYWORDS,
     "tokenize(text)\n--\n\n"},
    {"detect_script", fastcall<detect_script_fn>(), METH_FASTCALL | METH_KEYWORDS,
     "detect_script(text)\n--\n\n"},
};

// m_size 0 (not -1): for a module that keeps no per-interpreter state CPython then calls
// PyInit_kelvora on every import instead of copying a cached dictionary, so the interpreter
// check and the one-object rule below run each time.
PyModuleDef g_module_def = {
    PyModuleDef_HEAD_INIT, "kelvora", "", 0, nullptr, nullptr, nullptr, nullptr, nullptr,
};

std::atomic<std::int64_t> g_owner_interpreter{-1};
PyObject* g_module = nullptr;  // created once per process, never released

bool add_attribute(PyObject* module, PyObject* all, const char* name, PyObject* value) {
  Ref owned(value);
  if (!owned) return false;
  Ref name_object(PyUnicode_InternFromString(name));
  if (!name_object || PyList_Append(all, name_object.get()) != 0) return false;
  return PyObject_SetAttr(module, name_object.get(), owned.get()) == 0;
}

PyObject* create_module() {
  Ref module(PyModule_Create2(&g_module_def, PYTHON_API_VERSION));
  if (!module) return fail();
  if (!create_internal_failure_type() || !intern_parameter_names() || !intern_result_strings())
    return fail();
  Ref all(PyList_New(0));
  if (!all || PyModule_AddObjectRef(module.get(), "__all__", all.get()) != 0) return fail();
  Ref module_name(PyUnicode_FromString("kelvora"));
  if (!module_name) return fail();
  for (PyMethodDef& def : g_functions) {
    if (!add_attribute(module.get(), all.get(), def.ml_name,
                       PyCFunction_NewEx(&def, module.get(), module_name.get())))
      return fail();
  }
  if (!add_attribute(module.get(), all.get(), "__version__", PyUnicode_FromString("0.15.0")))
    return fail();
  g_module = module.release();
  return Ref::borrow(g_module).release();
}

}  // namespace
}  // namespace kelvora::py

PyMODINIT_FUNC PyInit_kelvora(void) {
  using namespace kelvora::py;
  PyInterpreterState* interp = PyInterpreterState_Get();
  const std::int64_t id = PyInterpreterState_GetID(interp);
  if (id == -1) return fail();
  std::int64_t expected = -1;
  if (!g_owner_interpreter.compare_exchange_strong(expected, id) && expected != id) {
    PyErr_SetString(PyExc_ImportError,
                    "kelvora does not support sub-interpreters: it is already loaded in "
                    "another interpreter of this process");
    return nullptr;
  }
  if (g_module) return Ref::borrow(g_module).release();
  return create_module();
}
