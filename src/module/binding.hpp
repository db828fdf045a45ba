// Argument binding and conversion shared by every function of the module.
//
// Each function has a signature of one or three parameters, all positional-or-keyword, the
// first required. bind() fills the parameter slots from the fast-call argument vector and
// reports binding errors with CPython's own wording; the to_* functions convert one bound
// argument and report conversion errors prefixed with "argument '<name>': ".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "module/convert.hpp"
#include "module/pyref.hpp"
#include "ner_mod/ner.hpp"
#include "router/route_phrase.hpp"

namespace kelvora::py {

enum class Param {
  Phrase, Mode, Fields, Labels, Config, Word, Text,
  // the companion pipeline's
  Phrases, Threads, Lexicons, Gazetteers, ReplaceLexicon,
  kCount
};

inline constexpr int kMaxParams = 4;

struct Signature {
  const char* function;
  int count;  // 1 to kMaxParams; the first parameter is required, the others optional
  Param params[kMaxParams];
};

// Interns the parameter names once, at module creation.
bool intern_parameter_names() noexcept;

// On success slots[k] holds a borrowed reference, or nullptr for an absent optional argument
// (an explicit None is stored as nullptr too).
bool bind(const Signature& sig, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
          PyObject** slots) noexcept;

const char* param_name(Param p) noexcept;

// A str (or subclass) as UTF-8; the view borrows the object's cached encoding and lives as
// long as the object.
bool to_text(Param p, PyObject* obj, std::string_view& out) noexcept;
// A str (or subclass) read in its own storage, without a UTF-8 copy: the same acceptance
// as to_text (a str holding a lone surrogate raises the interpreter's UnicodeEncodeError).
bool to_code_units(Param p, PyObject* obj, CodeUnits& out) noexcept;
// nullptr means absent; otherwise a str.
bool to_optional_text(Param p, PyObject* obj, std::optional<std::string_view>& out) noexcept;
// nullptr means absent; otherwise a non-str sequence whose items are all str.
bool to_string_list(Param p, PyObject* obj, std::optional<std::vector<std::string>>& out);
// nullptr means every switch false; otherwise a dict of str -> bool.
bool to_config(Param p, PyObject* obj, NerConfig& out);

// Every item of a non-str sequence as UTF-8, without copies: keep holds the items, so the
// views stay valid while keep lives.
bool to_text_views(Param p, PyObject* obj, std::vector<Ref>& keep,
                   std::vector<std::string_view>& out);
// nullptr leaves out unchanged; otherwise a bool.
bool to_flag(Param p, PyObject* obj, bool& out) noexcept;
// nullptr leaves out unchanged; otherwise an int from 0 to limit.
bool to_count(Param p, PyObject* obj, std::size_t limit, std::size_t& out) noexcept;
// The arguments of analyze(phrase, mode=None, fields=None) and of run_ner(phrase, labels=None,
// config=None), bound and converted in parameter order, as both extension modules take them.
struct AnalyzeArguments {
  PyObject* phrase_object = nullptr;  // borrowed
  std::string_view phrase;
  std::optional<std::string_view> mode;
  std::optional<std::vector<std::string>> fields;
};
struct RunNerArguments {
  PyObject* phrase_object = nullptr;  // borrowed
  std::string_view phrase;
  std::optional<std::vector<std::string>> labels;
  NerConfig config;
};
bool bind_analyze(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames, AnalyzeArguments& out);
bool bind_run_ner(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames, RunNerArguments& out);

// Raises the conversion TypeError "argument '<name>': '<type>' object cannot be converted to
// '<kind>'"; returns false.
bool conversion_error(Param p, PyObject* value, const char* kind) noexcept;

}  // namespace kelvora::py
