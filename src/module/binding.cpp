#include "module/binding.hpp"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "module/errors.hpp"

namespace kelvora::py {
namespace {

constexpr const char* kParamNames[] = {"phrase",  "mode",    "fields",     "labels",
                                       "config",  "word",    "text",       "phrases",
                                       "threads", "lexicons", "gazetteers", "replace_lexicon"};
static_assert(std::size(kParamNames) == static_cast<std::size_t>(Param::kCount));
PyObject* g_interned[static_cast<int>(Param::kCount)] = {};

// The expected kinds named in conversion messages.
constexpr const char* kStringKind = "str";
constexpr const char* kSequenceKind = "Sequence[str]";
constexpr const char* kDictKind = "dict";
constexpr const char* kBoolKind = "bool";

PyObject* interned(Param p) noexcept { return g_interned[static_cast<int>(p)]; }

bool same_name(PyObject* keyword, Param p) noexcept {
  if (keyword == interned(p)) return true;
  return PyUnicode_Check(keyword) && PyUnicode_CompareWithASCIIString(keyword, param_name(p)) == 0;
}

// "argument 'x': '<type>' object cannot be converted to '<kind>'"
bool wrong_type(Param p, PyObject* value, const char* kind) noexcept {
  Ref qualname(PyType_GetQualName(Py_TYPE(value)));
  if (!qualname) return fail();
  PyErr_Format(PyExc_TypeError, "argument '%s': '%U' object cannot be converted to '%s'",
               param_name(p), qualname.get(), kind);
  return false;
}

bool utf8_of(PyObject* str, std::string_view& out) noexcept {
  Py_ssize_t size = 0;
  const char* data = PyUnicode_AsUTF8AndSize(str, &size);
  if (!data) return fail();  // lone surrogates: the interpreter's UnicodeEncodeError
  out = std::string_view(data, static_cast<std::size_t>(size));
  return true;
}

// numpy's boolean scalar ("numpy.bool_", named "bool" in numpy 2) is accepted as a config
// value and converted through its type's truth-value slot.
bool is_numpy_bool(PyObject* value) noexcept {
  PyTypeObject* type = Py_TYPE(value);
  Ref name(PyType_GetName(type));
  if (!name) {
    PyErr_Clear();
    return false;
  }
  if (PyUnicode_CompareWithASCIIString(name.get(), "bool_") != 0 &&
      PyUnicode_CompareWithASCIIString(name.get(), "bool") != 0)
    return false;
  Ref module(PyObject_GetAttrString(reinterpret_cast<PyObject*>(type), "__module__"));
  if (!module) {
    PyErr_Clear();
    return false;
  }
  return PyUnicode_Check(module.get()) &&
         PyUnicode_CompareWithASCIIString(module.get(), "numpy") == 0;
}

bool to_bool(Param p, PyObject* value, bool& out) noexcept {
  if (value == Py_True || value == Py_False) {
    out = value == Py_True;
    return true;
  }
  if (!is_numpy_bool(value)) return wrong_type(p, value, kBoolKind);
  PyNumberMethods* number = Py_TYPE(value)->tp_as_number;
  if (!number || !number->nb_bool) {
    Ref qualname(PyType_GetQualName(Py_TYPE(value)));
    if (!qualname) return fail();
    PyErr_Format(PyExc_TypeError,
                 "argument '%s': object of type '%U' does not define a '__bool__' conversion",
                 param_name(p), qualname.get());
    return false;
  }
  const int truth = number->nb_bool(value);
  if (truth < 0) return fail();
  out = truth != 0;
  return true;
}

}  // namespace

const char* param_name(Param p) noexcept { return kParamNames[static_cast<int>(p)]; }

bool intern_parameter_names() noexcept {
  for (int k = 0; k < static_cast<int>(Param::kCount); ++k) {
    if (g_interned[k]) continue;
    g_interned[k] = PyUnicode_InternFromString(kParamNames[k]);
    if (!g_interned[k]) return false;
  }
  return true;
}

bool bind(const Signature& sig, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
          PyObject** slots) noexcept {
  for (int k = 0; k < sig.count; ++k) slots[k] = nullptr;
  if (nargs > sig.count) {
    if (sig.count == 1) {
      PyErr_Format(PyExc_TypeError, "%s() takes 1 positional arguments but %zd were given",
                   sig.function, nargs);
    } else {
      PyErr_Format(PyExc_TypeError,
                   "%s() takes from 1 to %d positional arguments but %zd were given",
                   sig.function, sig.count, nargs);
    }
    return false;
  }
  bool given[kMaxParams] = {};
  for (Py_ssize_t k = 0; k < nargs; ++k) {
    slots[k] = args[k];
    given[k] = true;
  }
  const Py_ssize_t nkw = kwnames ? PyTuple_GET_SIZE(kwnames) : 0;
  for (Py_ssize_t k = 0; k < nkw; ++k) {
    PyObject* keyword = PyTuple_GET_ITEM(kwnames, k);
    int slot = -1;
    for (int s = 0; s < sig.count && slot < 0; ++s) {
      if (same_name(keyword, sig.params[s])) slot = s;
    }
    if (slot < 0) {
      PyErr_Format(PyExc_TypeError, "%s() got an unexpected keyword argument '%S'", sig.function,
                   keyword);
      return false;
    }
    if (given[slot]) {
      PyErr_Format(PyExc_TypeError, "%s() got multiple values for argument '%s'", sig.function,
                   param_name(sig.params[slot]));
      return false;
    }
    slots[slot] = args[nargs + k];
    given[slot] = true;
  }
  if (!given[0]) {
    PyErr_Format(PyExc_TypeError, "%s() missing 1 required positional argument: '%s'",
                 sig.function, param_name(sig.params[0]));
    return false;
  }
  // An explicit None means the same as leaving an optional parameter out.
  for (int k = 1; k < sig.count; ++k) {
    if (slots[k] == Py_None) slots[k] = nullptr;
  }
  return true;
}

bool to_text(Param p, PyObject* obj, std::string_view& out) noexcept {
  if (!PyUnicode_Check(obj)) return wrong_type(p, obj, kStringKind);
  return utf8_of(obj, out);
}

bool to_code_units(Param p, PyObject* obj, CodeUnits& out) noexcept {
  if (!PyUnicode_Check(obj)) return wrong_type(p, obj, kStringKind);
  out = CodeUnits{PyUnicode_KIND(obj), PyUnicode_DATA(obj),
                  static_cast<std::size_t>(PyUnicode_GET_LENGTH(obj))};
  if (out.holds_surrogate()) {
    // Let the interpreter raise its own error for the code point it cannot encode.
    std::string_view ignored;
    return utf8_of(obj, ignored);
  }
  return true;
}

bool to_optional_text(Param p, PyObject* obj, std::optional<std::string_view>& out) noexcept {
  out.reset();
  if (!obj) return true;
  std::string_view text;
  if (!to_text(p, obj, text)) return false;
  out = text;
  return true;
}

namespace {

// The items of a non-str sequence whose items are all str, each as UTF-8 with its owning
// reference, with the refusals and messages of every string-sequence argument. prepare() runs
// once, after the argument is known to be a sequence and before it is iterated.
template <class Prepare, class OnItem>
bool read_text_items(Param p, PyObject* obj, Prepare prepare, OnItem on_item) {
  if (PyUnicode_Check(obj)) {
    PyErr_Format(PyExc_TypeError,
                 "argument '%s': a str cannot be taken as a sequence of strings; pass a list "
                 "or tuple of str",
                 param_name(p));
    return false;
  }
  if (!PySequence_Check(obj)) return wrong_type(p, obj, kSequenceKind);
  if (!prepare()) return false;
  Ref iter(PyObject_GetIter(obj));
  if (!iter) return fail();
  while (Ref item{PyIter_Next(iter.get())}) {
    if (!PyUnicode_Check(item.get())) return wrong_type(p, item.get(), kStringKind);
    std::string_view text;
    if (!utf8_of(item.get(), text)) return false;
    on_item(std::move(item), text);
  }
  return !PyErr_Occurred();
}

}  // namespace

bool to_string_list(Param p, PyObject* obj, std::optional<std::vector<std::string>>& out) {
  out.reset();
  if (!obj) return true;
  std::vector<std::string> items;
  const auto reserve = [&] {
    // The length is only a capacity hint: a sequence whose __len__ fails can still be iterated.
    const Py_ssize_t hint = PyObject_LengthHint(obj, 0);
    if (hint < 0) {
      if (!PyErr_ExceptionMatches(PyExc_Exception)) return static_cast<bool>(fail());
      PyErr_Clear();
    } else {
      // A __len__ may claim far more than iteration yields; reserving it blindly would fail
      // with a length or memory error on a valid argument, so growth beyond the cap is left
      // to the vector.
      constexpr Py_ssize_t kReserveCap = 1024;
      items.reserve(static_cast<std::size_t>(std::min(hint, kReserveCap)));
    }
    return true;
  };
  if (!read_text_items(p, obj, reserve, [&](Ref, std::string_view text) { items.emplace_back(text); }))
    return false;
  out = std::move(items);
  return true;
}

bool conversion_error(Param p, PyObject* value, const char* kind) noexcept {
  return wrong_type(p, value, kind);
}

bool to_text_views(Param p, PyObject* obj, std::vector<Ref>& keep,
                   std::vector<std::string_view>& out) {
  return read_text_items(p, obj, [] { return true; }, [&](Ref item, std::string_view text) {
    out.push_back(text);
    keep.push_back(std::move(item));
  });
}

bool to_flag(Param p, PyObject* obj, bool& out) noexcept {
  if (!obj) return true;
  if (obj != Py_True && obj != Py_False) return wrong_type(p, obj, kBoolKind);
  out = obj == Py_True;
  return true;
}

bool to_count(Param p, PyObject* obj, std::size_t limit, std::size_t& out) noexcept {
  if (!obj) return true;
  if (!PyLong_Check(obj) || PyBool_Check(obj)) return wrong_type(p, obj, "int");
  const long long value = PyLong_AsLongLong(obj);
  if (value == -1 && PyErr_Occurred()) {
    if (!PyErr_ExceptionMatches(PyExc_OverflowError)) return false;
    PyErr_Clear();
  }
  if (value < 0 || static_cast<unsigned long long>(value) > limit) {
    PyErr_Format(PyExc_ValueError, "argument '%s': must be from 0 to %zu", param_name(p), limit);
    return false;
  }
  out = static_cast<std::size_t>(value);
  return true;
}

bool to_config(Param p, PyObject* obj, NerConfig& out) {
  out = NerConfig{};
  if (!obj) return true;
  if (!PyDict_Check(obj)) return wrong_type(p, obj, kDictKind);
  struct Switch {
    std::string_view name;
    bool* (*field)(NerConfig&);
  };
  static constexpr Switch kSwitches[] = {
      {"disable_lexicon", [](NerConfig& c) { return &c.analysis.disable_lexicon; }},
      {"disable_morphology", [](NerConfig& c) { return &c.analysis.disable_morphology; }},
      {"disable_semantic", [](NerConfig& c) { return &c.analysis.disable_semantic; }},
      {"disable_temporal", [](NerConfig& c) { return &c.analysis.disable_temporal; }},
      {"disable_ner_triggers", [](NerConfig& c) { return &c.disable_ner_triggers; }},
  };
  // Read a snapshot, so the call uses the dict as it was when the call began: a value's
  // truth slot (a numpy-like boolean) runs user code, which may add or remove keys. Walking
  // the live dict would then loop for as long as keys keep being added, or skip the ones
  // removed. The walk that takes the snapshot runs no user code (PyDict_Copy would, through
  // keys() and __getitem__ of a subclass that overrides __iter__), so a subclass is read from
  // its stored items, and the snapshot owns a reference to every key and value it holds.
  std::vector<std::pair<Ref, Ref>> items;
  items.reserve(static_cast<std::size_t>(PyDict_GET_SIZE(obj)));
  Py_ssize_t pos = 0;
  PyObject* key = nullptr;
  PyObject* value = nullptr;
  while (PyDict_Next(obj, &pos, &key, &value)) {
    items.emplace_back(Ref::borrow(key), Ref::borrow(value));
  }
  for (const auto& [key_ref, value_ref] : items) {
    if (!PyUnicode_Check(key_ref.get())) return wrong_type(p, key_ref.get(), kStringKind);
    std::string_view name;
    if (!utf8_of(key_ref.get(), name)) return false;
    bool flag = false;
    if (!to_bool(p, value_ref.get(), flag)) return false;
    for (const Switch& s : kSwitches) {
      if (s.name == name) *s.field(out) = flag;
    }
  }
  return true;
}

namespace {
constexpr Signature kAnalyze{"analyze", 3, {Param::Phrase, Param::Mode, Param::Fields}};
constexpr Signature kRunNer{"run_ner", 3, {Param::Phrase, Param::Labels, Param::Config}};
}  // namespace

bool bind_analyze(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames, AnalyzeArguments& out) {
  PyObject* slots[3];
  if (!bind(kAnalyze, args, nargs, kwnames, slots) || !to_text(Param::Phrase, slots[0], out.phrase) ||
      !to_optional_text(Param::Mode, slots[1], out.mode) ||
      !to_string_list(Param::Fields, slots[2], out.fields))
    return false;
  out.phrase_object = slots[0];
  return true;
}

bool bind_run_ner(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames, RunNerArguments& out) {
  PyObject* slots[3];
  if (!bind(kRunNer, args, nargs, kwnames, slots) || !to_text(Param::Phrase, slots[0], out.phrase) ||
      !to_string_list(Param::Labels, slots[1], out.labels) ||
      !to_config(Param::Config, slots[2], out.config))
    return false;
  out.phrase_object = slots[0];
  return true;
}

}  // namespace kelvora::py
