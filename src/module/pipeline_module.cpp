// kelvora_pipeline._core: the companion pipeline's Pipeline type. Like the kelvora module it
// binds and converts arguments with the shared binder, runs one core analysis and converts the
// result; unlike it, its batch calls release the interpreter lock while the core works, so
// that threads analyse phrases side by side.
#include <atomic>
#include <bit>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "module/binding.hpp"
#include "module/convert.hpp"
#include "module/errors.hpp"
#include "pipeline/pipeline.hpp"
#include "router/analyze.hpp"

namespace kelvora::py {
namespace {

using pipeline::PipelineAnalysis;
using pipeline::Vocabulary;

// Interned keys of the pipeline's records.
enum Key : int {
  // The order must match kKeyNames entry by entry, as the value indexes both that table and
  // g_keys: kEnd is 3 and stands for "end". A new key goes before kKeyCount.
  kText, kIsPunct, kCharOffset, kEnd, kStart, kToken, kIndex, kLang, kLatin, kConfidence,
  kArabic, kSpans, kTokens, kStats, kEntities, kEntityType, kTokenIndices, kNerTag, kKeyCount
};
constexpr const char* kKeyNames[kKeyCount] = {
    "text", "is_punct", "char_offset", "end", "start", "token", "index", "lang", "latin",
    "confidence", "arabic", "spans", "tokens", "stats", "entities", "entity_type",
    "token_indices", "ner_tag"};
// Strong references held for the life of the process. They are null until intern_keys has run, so
// it must succeed before a record is built.
PyObject* g_keys[kKeyCount] = {};

// Records are copies of templates that hold their keys in order (values None): a copy of a
// small dict is cheaper than inserting every key anew.
enum Record : int { kTokenRecord, kSpanRecord, kSwitchTokenRecord, kEntityRecord, kNerTokenRecord, kRecordCount };
PyObject* g_templates[kRecordCount] = {};
// The code-switch statistics' labels, and a dict of them in order with the values None.
PyObject* g_stat_names[kStatLabels.size()] = {};
PyObject* g_stats_template = nullptr;

bool intern_keys() noexcept {
  for (int k = 0; k < kKeyCount; ++k) {
    if (!g_keys[k] && !(g_keys[k] = PyUnicode_InternFromString(kKeyNames[k]))) return false;
  }
  const std::initializer_list<Key> layouts[kRecordCount] = {
      {kText, kIsPunct, kCharOffset, kEnd},
      {kText, kLang, kStart, kEnd},
      {kToken, kIndex, kLang, kLatin, kConfidence, kStart, kEnd, kArabic},
      {kText, kEntityType, kStart, kEnd, kTokenIndices, kConfidence},
      {kToken, kIndex, kNerTag},
  };
  for (int r = 0; r < kRecordCount; ++r) {
    if (g_templates[r]) continue;
    Ref d(PyDict_New());
    if (!d) return false;
    for (Key k : layouts[r]) {
      if (PyDict_SetItem(d.get(), g_keys[k], Py_None) != 0) return false;
    }
    g_templates[r] = d.release();
  }
  if (!g_stats_template) {
    Ref d(PyDict_New());
    if (!d) return false;
    for (std::size_t k = 0; k < kStatLabels.size(); ++k) {
      if (!g_stat_names[k] && !(g_stat_names[k] = label(kStatLabels[k]).release())) return false;
      if (PyDict_SetItem(d.get(), g_stat_names[k], Py_None) != 0) return false;
    }
    g_stats_template = d.release();
  }
  return true;
}

// The copy is shallow, and a key that is not put afterwards keeps None. A failed copy gives an
// empty Ref, which the caller must test before use.
Ref record(Record r) noexcept { return Ref(PyDict_Copy(g_templates[r])); }

// Records with their language set: a span of each language, and a code-switch token of each
// language and confidence. Most tokens of a phrase share a few confidences, so a copy of such
// a record takes two insertions fewer (and no new float). The span records are made with the
// module; a token record the first time its pair is met, up to kSwitchVariants confidences per
// language, after which the plain template serves. Touched only with the interpreter lock held.
PyObject* g_span_records[kStatLabels.size()] = {};
constexpr std::size_t kSwitchVariants = 16;
struct SwitchVariant {
  double confidence = 0.0;
  PyObject* record = nullptr;
};
struct SwitchVariants {
  std::size_t count = 0;
  SwitchVariant variants[kSwitchVariants];
};
SwitchVariants g_switch_records[kStatLabels.size()];
// NER token records with their index set, for the first kIndexedRecords tokens of a phrase.
constexpr std::size_t kIndexedRecords = 128;
PyObject* g_ner_token_records[kIndexedRecords] = {};
// The statistics with every share 0.0 (one float): most labels have none in a phrase.
PyObject* g_zero_stats = nullptr;

bool make_variant_records() noexcept {
  for (std::size_t k = 0; k < kStatLabels.size(); ++k) {
    if (g_span_records[k]) continue;
    Ref d(PyDict_Copy(g_templates[kSpanRecord]));
    if (!d || PyDict_SetItem(d.get(), g_keys[kLang], g_stat_names[k]) != 0) return false;
    g_span_records[k] = d.release();
  }
  for (std::size_t i = 0; i < kIndexedRecords; ++i) {
    if (g_ner_token_records[i]) continue;
    Ref d(PyDict_Copy(g_templates[kNerTokenRecord]));
    Ref index(PyLong_FromSize_t(i));
    if (!d || !index || PyDict_SetItem(d.get(), g_keys[kIndex], index.get()) != 0) return false;
    g_ner_token_records[i] = d.release();
  }
  if (!g_zero_stats) {
    Ref d(PyDict_Copy(g_stats_template));
    Ref zero(PyFloat_FromDouble(0.0));
    if (!d || !zero) return false;
    for (std::size_t k = 0; k < kStatLabels.size(); ++k) {
      if (PyDict_SetItem(d.get(), g_stat_names[k], zero.get()) != 0) return false;
    }
    g_zero_stats = d.release();
  }
  return true;
}

Ref span_record(std::string_view lang) noexcept {
  const std::size_t slot = stat_label_slot(lang);
  if (slot == kStatLabels.size()) return record(kSpanRecord);
  return Ref(PyDict_Copy(g_span_records[slot]));
}

// A code-switch token record; `complete` tells whether its language and confidence are set.
Ref switch_record(std::string_view lang, double confidence, bool& complete) noexcept {
  complete = false;
  const std::size_t slot = stat_label_slot(lang);
  if (slot == kStatLabels.size()) return record(kSwitchTokenRecord);
  SwitchVariants& row = g_switch_records[slot];
  for (std::size_t k = 0; k < row.count; ++k) {
    // Bit for bit: 0.0 and -0.0 are equal numbers with two reprs.
    if (std::bit_cast<std::uint64_t>(row.variants[k].confidence) == std::bit_cast<std::uint64_t>(confidence)) {
      complete = true;
      return Ref(PyDict_Copy(row.variants[k].record));
    }
  }
  if (row.count == kSwitchVariants) return record(kSwitchTokenRecord);
  Ref variant = record(kSwitchTokenRecord);
  Ref value(PyFloat_FromDouble(confidence));
  if (!variant || !value || PyDict_SetItem(variant.get(), g_keys[kLang], g_stat_names[slot]) != 0 ||
      PyDict_SetItem(variant.get(), g_keys[kConfidence], value.get()) != 0)
    return Ref();
  complete = true;
  // Counted again: the row is full if the calls above had let another thread fill it.
  if (row.count == kSwitchVariants) return variant;
  row.variants[row.count++] = SwitchVariant{confidence, variant.get()};
  return Ref(PyDict_Copy(variant.release()));
}

// Uses up value. An empty value means that its maker failed, so a maker can be called right in the
// argument; fail() returns nullptr, which becomes false here and leaves the exception pending.
bool put(PyObject* d, Key k, Ref value) noexcept {
  if (!value) return fail();
  return PyDict_SetItem(d, g_keys[k], value.get()) == 0 || fail();
}

Ref size(std::size_t n) noexcept { return Ref(PyLong_FromSize_t(n)); }
Ref real(double x) noexcept { return Ref(PyFloat_FromDouble(x)); }
Ref none() noexcept { return Ref::borrow(Py_None); }
Ref optional_text(std::string_view s) noexcept { return s.empty() ? none() : str(s); }
// The analysis of the phrase last analysed by a single call, so that run_codeswitch and
// run_ner (or analyze in several modes) on one phrase analyse it once. It is matched on the
// phrase's text and the switches, never on object identity, and is invisible in the results.
struct Memo {
  std::mutex lock;
  std::string phrase;
  AnalysisConfig config;
  std::shared_ptr<const PipelineAnalysis> analysis;
};

// The str of every token of one analysis, made the first time a result needs it: the results
// of run_codeswitch, run_ner and analyze on one phrase share their token strs instead of each
// cutting its own. Holding the analysis keeps its address from being reused by another one.
// Touched only with the interpreter lock held.
struct TokenTexts {
  std::shared_ptr<const PipelineAnalysis> of;
  std::vector<Ref> texts;
};

struct State {
  std::shared_ptr<const Vocabulary> vocab;
  Memo memo;
  TokenTexts texts;
};

// tp_alloc hands out zeroed memory and runs no C++ constructor, so the C++ members live in a
// separate State, which pipeline_new creates and pipeline_dealloc deletes.
struct PipelineObject {
  PyObject_HEAD
  State* state;
};

State& state_of(PyObject* self) noexcept { return *reinterpret_cast<PipelineObject*>(self)->state; }

const Vocabulary& vocab_of(PyObject* self) noexcept { return *state_of(self).vocab; }

// disable_ner_triggers is left out, because run_ner passes it to find_entities, whose result is
// not kept in the memo. A new switch that changes what analyze_phrase returns must be added here,
// or a hit would return an analysis made under other settings.
bool same_switches(const AnalysisConfig& a, const AnalysisConfig& b) noexcept {
  return a.disable_lexicon == b.disable_lexicon && a.disable_morphology == b.disable_morphology &&
         a.disable_semantic == b.disable_semantic && a.disable_temporal == b.disable_temporal;
}

// Returns shared ownership, so the caller's analysis stays valid when another call replaces the
// memo. The analysis is const and may be in use elsewhere: a caller that wants to alter a token
// copies it first.
std::shared_ptr<const PipelineAnalysis> analysis_of(PyObject* self, std::string_view phrase,
                                                    const AnalysisConfig& config = {}) {
  State& state = state_of(self);
  {
    std::lock_guard<std::mutex> guard(state.memo.lock);
    if (state.memo.analysis && state.memo.phrase == phrase && same_switches(state.memo.config, config))
      return state.memo.analysis;
  }
  // Runs with the memo unlocked. Two calls that miss at the same time both analyse, and the one
  // that stores last stays in the memo. An exception here leaves the memo as it was.
  auto analysis = std::make_shared<const PipelineAnalysis>(pipeline::analyze_phrase(*state.vocab, phrase, config));
  std::lock_guard<std::mutex> guard(state.memo.lock);
  // The text is copied, because the view points into a str that may be gone by the next call.
  state.memo.phrase.assign(phrase);
  state.memo.config = config;
  state.memo.analysis = analysis;
  return analysis;
}

// The original text of a span: cut out of the caller's str when the call has it (every
// offset counts its code points), else decoded from the analysis's copy of the phrase.
Ref original(const PipelineAnalysis& a, std::size_t start, std::size_t end,
             const CodeUnits* units) noexcept {
  return units ? units->slice(start, end) : str(a.slice(start, end));
}

// Where the str of each token of an analysis is kept while results are built: the call's own
// analysis (nothing kept), or the memo's, whose strs the next call on the phrase reuses.
class TokenStrs {
 public:
  TokenStrs(const PipelineAnalysis& a, const CodeUnits* units) noexcept : a_(a), units_(units) {}
  TokenStrs(State& state, const std::shared_ptr<const PipelineAnalysis>& a, const CodeUnits* units)
      : a_(*a), units_(units), kept_(&state.texts.texts) {
    if (state.texts.of != a) {
      state.texts.texts.clear();
      state.texts.texts.resize(a->tokens.size());
      state.texts.of = a;
    }
  }

  // A new reference to the original text of token i.
  Ref operator[](std::size_t i) const noexcept {
    const pipeline::PipelineToken& t = a_.tokens[i];
    if (!kept_) return original(a_, t.start, t.end, units_);
    Ref& slot = (*kept_)[i];
    if (!slot) slot = original(a_, t.start, t.end, units_);
    return Ref::borrow(slot.get());
  }

 private:
  const PipelineAnalysis& a_;
  const CodeUnits* units_;
  std::vector<Ref>* kept_ = nullptr;
};

Ref tokens_dict_list(const PipelineAnalysis& a, const CodeUnits* units) noexcept {
  return list_of(a.tokens, [&](const pipeline::PipelineToken& t) {
    Ref d = record(kTokenRecord);
    // char_offset is the token's start, and end is exclusive: a token of 3 code points that starts
    // at 5 has the end 8.
    if (!d || !put(d.get(), kText, original(a, t.start, t.end, units)) ||
        !put(d.get(), kIsPunct, Ref::borrow(t.kind == pipeline::TokenKind::Punct ? Py_True : Py_False)) ||
        !put(d.get(), kCharOffset, size(t.start)) || !put(d.get(), kEnd, size(t.end)))
      return Ref();
    return d;
  });
}

// The full token analysis of the fixed module, on the original text, with the span's end, the
// Arabic reading analysed and the token's language.
Ref analysis_dict(const PipelineAnalysis& a, std::size_t i, const CodeUnits* units = nullptr) noexcept {
  const pipeline::PipelineToken& t = a.tokens[i];
  TokenAnalysis copy = a.analyses[i];
  copy.token = std::string(a.slice(t.start, t.end));
  copy.char_offset = t.start;
  Ref d = analysis_to_dict(copy);
  if (!d || !put(d.get(), kEnd, size(t.end)) || !put(d.get(), kArabic, optional_text(t.reading())) ||
      !put(d.get(), kLang, label(t.lang)))
    return Ref();
  return d;
}

Ref code_switch_dict(const PipelineAnalysis& a, const CodeUnits* units, const TokenStrs& strs) noexcept {
  const pipeline::PipelineCodeSwitch cs = pipeline::code_switch(a);
  Ref spans = list_of(cs.spans, [&](const pipeline::PipelineSpan& s) {
    Ref d = span_record(s.lang);
    // A span of one token has that token's text: its str is shared.
    if (!d || !put(d.get(), kText, s.first == s.last ? strs[s.first] : original(a, s.start, s.end, units)) ||
        (stat_label_slot(s.lang) == kStatLabels.size() && !put(d.get(), kLang, label(s.lang))) ||
        !put(d.get(), kStart, size(s.start)) || !put(d.get(), kEnd, size(s.end)))
      return Ref();
    return d;
  });
  if (!spans) return spans;
  std::size_t index = 0;
  Ref tokens = list_of(a.tokens, [&](const pipeline::PipelineToken& t) {
    bool complete = false;
    Ref d = switch_record(t.lang, t.lang_confidence, complete);
    const auto& entries = a.analyses[index].entries;
    const bool latin = !entries.empty() && entries.front().latin_word;
    if (!d) return d;
    Ref token = strs[index];
    if (!token) return Ref();
    // An Arabic-script token is its own reading: the one str serves both keys.
    const std::string_view reading = t.reading();
    Ref arabic = reading == a.slice(t.start, t.end) ? Ref::borrow(token.get()) : optional_text(reading);
    // The record holds None already, and maybe the language and confidence: only the other
    // values are set.
    if (!put(d.get(), kToken, std::move(token)) || !put(d.get(), kIndex, size(index++)) ||
        (!complete && !put(d.get(), kLang, label(t.lang))) ||
        (latin && !put(d.get(), kLatin, str(*entries.front().latin_word))) ||
        (!complete && !put(d.get(), kConfidence, real(t.lang_confidence))) || !put(d.get(), kStart, size(t.start)) ||
        !put(d.get(), kEnd, size(t.end)) || (arabic.get() != Py_None && !put(d.get(), kArabic, std::move(arabic))))
      return Ref();
    return d;
  });
  if (!tokens) return tokens;
  // A copy of the labels in order, every share 0.0: the dict is made at its final size at
  // once, and only the shares that are not +0.0 (bit for bit) are set.
  Ref stats(PyDict_Copy(g_zero_stats));
  if (!stats) return stats;
  for (std::size_t k = 0; k < kStatLabels.size(); ++k) {
    if (std::bit_cast<std::uint64_t>(cs.stats[k]) == std::bit_cast<std::uint64_t>(0.0)) continue;
    Ref value = real(cs.stats[k]);
    if (!value || PyDict_SetItem(stats.get(), g_stat_names[k], value.get()) != 0) return Ref();
  }
  Ref d(PyDict_New());
  if (!d || !put(d.get(), kSpans, std::move(spans)) || !put(d.get(), kTokens, std::move(tokens)) ||
      !put(d.get(), kStats, std::move(stats)))
    return Ref();
  return d;
}

Ref ner_dict(const PipelineAnalysis& a, const pipeline::PipelineNer& ner, const CodeUnits* units,
             const TokenStrs& strs) noexcept {
  Ref entities = list_of(ner.entities, [&](const pipeline::PipelineEntity& e) {
    Ref d = record(kEntityRecord);
    Ref indices(PyList_New(static_cast<Py_ssize_t>(e.last - e.first + 1)));
    if (!indices) return Ref();
    for (std::size_t k = e.first; k <= e.last; ++k) {
      Ref i = size(k);
      if (!i) return Ref();
      PyList_SET_ITEM(indices.get(), static_cast<Py_ssize_t>(k - e.first), i.release());
    }
    if (!d || !put(d.get(), kText, e.first == e.last ? strs[e.first] : original(a, e.start, e.end, units)) ||
        !put(d.get(), kEntityType, label(e.type)) || !put(d.get(), kStart, size(e.start)) ||
        !put(d.get(), kEnd, size(e.end)) || !put(d.get(), kTokenIndices, std::move(indices)) ||
        !put(d.get(), kConfidence, real(e.confidence)))
      return Ref();
    return d;
  });
  if (!entities) return entities;
  Ref tokens(PyList_New(static_cast<Py_ssize_t>(a.tokens.size())));
  if (!tokens) return tokens;
  for (std::size_t i = 0; i < a.tokens.size(); ++i) {
    const auto& t = a.tokens[i];
    const bool indexed = i < kIndexedRecords;
    Ref d(PyDict_Copy(indexed ? g_ner_token_records[i] : g_templates[kNerTokenRecord]));
    if (!d || !put(d.get(), kToken, strs[i]) || (!indexed && !put(d.get(), kIndex, size(i))) ||
        (ner.tags[i] && !put(d.get(), kNerTag, label(*ner.tags[i]))))
      return Ref();
    PyList_SET_ITEM(tokens.get(), static_cast<Py_ssize_t>(i), d.release());
  }
  Ref d(PyDict_New());
  if (!d || !put(d.get(), kEntities, std::move(entities)) || !put(d.get(), kTokens, std::move(tokens)))
    return Ref();
  return d;
}

template <class Body>
PyObject* guarded(Body body) noexcept {
  try {
    return body();
  } catch (const pipeline::DocumentError& e) {
    // DocumentError has its own handler ahead of the general one, which would report it as an
    // internal failure. ValueError is an ordinary exception that `except Exception` catches.
    PyErr_SetString(PyExc_ValueError, e.what());
    return nullptr;
  } catch (...) {
    return translate_exception();
  }
}

// The count has to agree with the size of the slots array in the function that binds it and, for
// the methods, with the parameters shown in g_methods.
constexpr Signature kNew{"Pipeline", 3, {Param::Lexicons, Param::Gazetteers, Param::ReplaceLexicon}};
constexpr Signature kTokenize{"tokenize", 1, {Param::Text}};
constexpr Signature kLookup{"lookup", 1, {Param::Word}};
constexpr Signature kRunCodeswitch{"run_codeswitch", 1, {Param::Phrase}};
constexpr Signature kRunNerBatch{"run_ner_batch", 4,
                                 {Param::Phrases, Param::Labels, Param::Config, Param::Threads}};
constexpr Signature kRunCodeswitchBatch{"run_codeswitch_batch", 2, {Param::Phrases, Param::Threads}};

// A sequence of (name, text) pairs of str.
bool to_documents(Param p, PyObject* obj, std::vector<pipeline::Document>& out) {
  // A null slot leaves out untouched and counts as success.
  if (!obj) return true;
  Ref iter(PyObject_GetIter(obj));
  if (!iter) return fail();
  while (Ref item{PyIter_Next(iter.get())}) {
    // Only a tuple of exactly two is taken; a list of two is a conversion error.
    if (!PyTuple_Check(item.get()) || PyTuple_GET_SIZE(item.get()) != 2)
      return conversion_error(p, item.get(), "tuple[str, str]");
    std::string_view name;
    std::string_view text;
    if (!to_text(p, PyTuple_GET_ITEM(item.get(), 0), name) ||
        !to_text(p, PyTuple_GET_ITEM(item.get(), 1), text))
      return false;
    // Copied, since the views point into strs held by item, which is released at the end of this
    // turn.
    out.push_back({std::string(name), std::string(text)});
  }
  // PyIter_Next returns null both at the end and on an error, so only a pending exception tells
  // the two apart.
  return !PyErr_Occurred() || fail();
}

PyObject* pipeline_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  return guarded([&]() -> PyObject* {
    // tp_new receives keywords as a dict, while bind takes the fast-call form, so keywords are
    // refused here and bind gets none.
    if (kwargs && PyDict_GET_SIZE(kwargs) > 0) {
      PyErr_SetString(PyExc_TypeError, "Pipeline() takes its documents by position");
      return nullptr;
    }
    PyObject* slots[3];
    pipeline::VocabularySources sources;
    const Py_ssize_t nargs = PyTuple_GET_SIZE(args);
    if (!bind(kNew, &PyTuple_GET_ITEM(args, 0), nargs, nullptr, slots) ||
        !to_documents(Param::Lexicons, slots[0], sources.lexicons) ||
        !to_documents(Param::Gazetteers, slots[1], sources.gazetteers) ||
        !to_flag(Param::ReplaceLexicon, slots[2], sources.replace_lexicon))
      return nullptr;
    // The State is complete before the object is allocated: when build_vocabulary throws, no
    // half-made object exists, and when tp_alloc fails, the unique_ptr frees the State.
    auto state = std::make_unique<State>();
    state->vocab = pipeline::build_vocabulary(sources);
    Ref self(type->tp_alloc(type, 0));
    if (!self) return nullptr;
    reinterpret_cast<PipelineObject*>(self.get())->state = state.release();
    return self.release();
  });
}

void pipeline_dealloc(PyObject* self) {
  delete reinterpret_cast<PipelineObject*>(self)->state;
  Py_TYPE(self)->tp_free(self);
}

// The one text argument as UTF-8 for the core, and as its code units for cutting texts out.
bool one_text(const Signature& sig, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
              std::string_view& text, CodeUnits& units) {
  // units points into the str of slots[0], so it is valid only while the caller's argument lives.
  PyObject* slots[1];
  if (!bind(sig, args, nargs, kwnames, slots) || !to_text(sig.params[0], slots[0], text)) return false;
  units = CodeUnits::of(slots[0]);
  return true;
}

PyObject* tokenize_method(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guarded([&]() -> PyObject* {
    std::string_view text;
    CodeUnits units;
    if (!one_text(kTokenize, args, nargs, kwnames, text, units)) return nullptr;
    // Does not use the memo: the text is analysed anew and the phrase stored last stays there.
    return tokens_dict_list(pipeline::analyze_phrase(vocab_of(self), text), &units).release();
  });
}

PyObject* lookup_method(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guarded([&]() -> PyObject* {
    std::string_view word;
    CodeUnits units;
    if (!one_text(kLookup, args, nargs, kwnames, word, units)) return nullptr;
    // The word's one token; a word that is not one token (empty, or several words) is taken
    // as a whole, like the fixed lookup.
    const PipelineAnalysis a = pipeline::analyze_single_word(vocab_of(self), word);
    return analysis_dict(a, 0).release();
  });
}

PyObject* analyze_method(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guarded([&]() -> PyObject* {
    AnalyzeArguments arguments;
    if (!bind_analyze(args, nargs, kwnames, arguments)) return nullptr;
    const std::string_view phrase = arguments.phrase;
    const auto& mode = arguments.mode;
    const auto& fields = arguments.fields;
    const Vocabulary& v = vocab_of(self);
    const CodeUnits units = CodeUnits::of(arguments.phrase_object);
    const auto shared = analysis_of(self, phrase);
    const PipelineAnalysis& a = *shared;
    switch (parse_analyze_mode(mode)) {
      case AnalyzeMode::Ner:
        return ner_dict(a, pipeline::find_entities(v, a), &units, TokenStrs(state_of(self), shared, &units))
            .release();
      case AnalyzeMode::CodeSwitch:
        return code_switch_dict(a, &units, TokenStrs(state_of(self), shared, &units)).release();
      case AnalyzeMode::Compact: {
        const TokenStrs strs(state_of(self), shared, &units);
        std::size_t i = 0;
        return list_of(a.tokens, [&](const pipeline::PipelineToken& t) {
                 const std::size_t index = a.analyses[i++].index;
                 Ref d(PyDict_New());
                 if (!d || !put(d.get(), kToken, strs[index]) || !put(d.get(), kIndex, size(index)) ||
                     !put(d.get(), kLang, label(t.lang)))
                   return Ref();
                 return d;
               }).release();
      }
      case AnalyzeMode::Full:
        break;
    }
    if (fields) {
      std::vector<TokenAnalysis> analyses;
      analyses.reserve(a.tokens.size());
      for (std::size_t i = 0; i < a.tokens.size(); ++i) {
        analyses.push_back(a.analyses[i]);
        analyses.back().token = std::string(a.slice(a.tokens[i].start, a.tokens[i].end));
      }
      return selected_fields_to_list(analyses, *fields).release();
    }
    std::size_t i = 0;
    return list_of(a.tokens, [&](const pipeline::PipelineToken&) { return analysis_dict(a, i++); }).release();
  });
}

PyObject* run_codeswitch_method(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guarded([&]() -> PyObject* {
    std::string_view phrase;
    CodeUnits units;
    if (!one_text(kRunCodeswitch, args, nargs, kwnames, phrase, units)) return nullptr;
    const auto a = analysis_of(self, phrase);
    return code_switch_dict(*a, &units, TokenStrs(state_of(self), a, &units)).release();
  });
}

PyObject* run_ner_method(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guarded([&]() -> PyObject* {
    RunNerArguments arguments;
    if (!bind_run_ner(args, nargs, kwnames, arguments)) return nullptr;
    const std::string_view phrase = arguments.phrase;
    const auto& labels = arguments.labels;
    const NerConfig& config = arguments.config;
    const Vocabulary& v = vocab_of(self);
    const CodeUnits units = CodeUnits::of(arguments.phrase_object);
    const auto a = analysis_of(self, phrase, config.analysis);
    pipeline::PipelineNer ner = pipeline::find_entities(v, *a, config.disable_ner_triggers);
    if (labels) pipeline::filter_entities(ner, *labels);
    return ner_dict(*a, ner, &units, TokenStrs(state_of(self), a, &units)).release();
  });
}

// Runs work(i) for i in [0, n) on `threads` threads without the interpreter lock. The first
// exception of any thread is rethrown here, with the lock held again.
template <class Work>
void run_without_lock(std::size_t n, std::size_t threads, Work work) {
  // work must not touch Python objects or set Python errors, as it runs without the interpreter
  // lock.
  std::exception_ptr error;
  // Hands out the indices: a thread takes the next one when it is done with its last, so a long
  // item does not hold up the rest and no index is given out twice.
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::mutex error_lock;
  auto worker = [&] {
    try {
      for (std::size_t i = next++; i < n && !failed; i = next++) work(i);
    } catch (...) {
      // Only the first exception is kept. The flag makes the other threads stop after the item at
      // hand, so some items may stay undone; the rethrow below keeps the caller from using such
      // partial results.
      std::lock_guard<std::mutex> guard(error_lock);
      if (!error) error = std::current_exception();
      failed = true;
    }
  };
  Py_BEGIN_ALLOW_THREADS
  if (threads <= 1 || n <= 1) {
    worker();
  } else {
    std::vector<std::thread> pool;
    // The calling thread works too: with 8 threads asked for and 3 items, count is 3 and at most 2
    // threads are started.
    const std::size_t count = std::min(threads, n);
    pool.reserve(count - 1);
    try {
      for (std::size_t k = 1; k < count; ++k) pool.emplace_back(worker);
    } catch (...) {
      // Fewer threads than asked: the ones started, and this one, do the work.
    }
    worker();
    // The workers refer to locals of this function, so they must have ended before it is left.
    for (auto& t : pool) t.join();
  }
  // Takes the lock back before the rethrow, because the handlers in guarded call the interpreter.
  Py_END_ALLOW_THREADS
  if (error) std::rethrow_exception(error);
}

std::size_t default_threads() noexcept {
  // The standard library may report 0 when the number is not known.
  const unsigned hw = std::thread::hardware_concurrency();
  return hw ? hw : 1;
}

constexpr std::size_t kMaxThreads = 1024;

PyObject* run_ner_batch_method(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guarded([&]() -> PyObject* {
    PyObject* slots[4];
    std::vector<Ref> keep;
    std::vector<std::string_view> phrases;
    std::optional<std::vector<std::string>> labels;
    NerConfig config;
    std::size_t threads = 1;
    if (!bind(kRunNerBatch, args, nargs, kwnames, slots) ||
        !to_text_views(Param::Phrases, slots[0], keep, phrases) ||
        !to_string_list(Param::Labels, slots[1], labels) || !to_config(Param::Config, slots[2], config) ||
        !to_count(Param::Threads, slots[3], kMaxThreads, threads))
      return nullptr;
    if (threads == 0) threads = default_threads();
    const Vocabulary& v = vocab_of(self);
    std::vector<PipelineAnalysis> analyses(phrases.size());
    std::vector<pipeline::PipelineNer> results(phrases.size());
    run_without_lock(phrases.size(), threads, [&](std::size_t i) {
      analyses[i] = pipeline::analyze_phrase(v, phrases[i], config.analysis);
      results[i] = pipeline::find_entities(v, analyses[i], config.disable_ner_triggers);
      if (labels) pipeline::filter_entities(results[i], *labels);
    });
    std::size_t i = 0;
    return list_of(results, [&](const pipeline::PipelineNer& r) {
             const CodeUnits units = CodeUnits::of(keep[i].get());
             const PipelineAnalysis& a = analyses[i++];
             return ner_dict(a, r, &units, TokenStrs(a, &units));
           })
        .release();
  });
}

PyObject* run_codeswitch_batch_method(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                                      PyObject* kwnames) {
  return guarded([&]() -> PyObject* {
    PyObject* slots[2];
    std::vector<Ref> keep;
    std::vector<std::string_view> phrases;
    std::size_t threads = 1;
    if (!bind(kRunCodeswitchBatch, args, nargs, kwnames, slots) ||
        !to_text_views(Param::Phrases, slots[0], keep, phrases) ||
        !to_count(Param::Threads, slots[1], kMaxThreads, threads))
      return nullptr;
    if (threads == 0) threads = default_threads();
    const Vocabulary& v = vocab_of(self);
    std::vector<PipelineAnalysis> analyses(phrases.size());
    run_without_lock(phrases.size(), threads,
                     [&](std::size_t i) { analyses[i] = pipeline::analyze_phrase(v, phrases[i]); });
    std::size_t i = 0;
    return list_of(analyses, [&](const PipelineAnalysis& a) {
             const CodeUnits units = CodeUnits::of(keep[i++].get());
             return code_switch_dict(a, &units, TokenStrs(a, &units));
           }).release();
  });
}


// tp_methods is read up to the null entry, so new methods go before it.
PyMethodDef g_methods[] = {
    {"tokenize", fastcall<tokenize_method>(), METH_FASTCALL | METH_KEYWORDS,
     "tokenize($self, text)\n--\n\nTokens with offsets into the original text."},
    {"lookup", fastcall<lookup_method>(), METH_FASTCALL | METH_KEYWORDS,
     "lookup($self, word)\n--\n\nThe analysis of one word, in either script."},
    {"analyze", fastcall<analyze_method>(), METH_FASTCALL | METH_KEYWORDS,
     "analyze($self, phrase, mode=None, fields=None)\n--\n\nThe analysis of every token."},
    {"run_codeswitch", fastcall<run_codeswitch_method>(), METH_FASTCALL | METH_KEYWORDS,
     "run_codeswitch($self, phrase)\n--\n\nThe language of every token, spans and percentages."},
    {"run_ner", fastcall<run_ner_method>(), METH_FASTCALL | METH_KEYWORDS,
     "run_ner($self, phrase, labels=None, config=None)\n--\n\nNamed entities and tagged tokens."},
    {"run_ner_batch", fastcall<run_ner_batch_method>(), METH_FASTCALL | METH_KEYWORDS,
     "run_ner_batch($self, phrases, labels=None, config=None, threads=None)\n--\n\n"
     "run_ner over many phrases, on threads that run without the interpreter lock."},
    {"run_codeswitch_batch", fastcall<run_codeswitch_batch_method>(), METH_FASTCALL | METH_KEYWORDS,
     "run_codeswitch_batch($self, phrases, threads=None)\n--\n\n"
     "run_codeswitch over many phrases, on threads that run without the interpreter lock."},
    {nullptr, nullptr, 0, nullptr},
};

// The remaining fields are filled in by PyInit__core before PyType_Ready.
PyTypeObject g_pipeline_type = {
    PyVarObject_HEAD_INIT(nullptr, 0)
    "kelvora_pipeline._core.Pipeline",  // tp_name
    sizeof(PipelineObject),              // tp_basicsize
};

// The m_size of -1 tells CPython that the module keeps its state in globals, here the keys,
// templates and type.
PyModuleDef g_module_def = {
    PyModuleDef_HEAD_INIT, "kelvora_pipeline._core", "", -1, nullptr, nullptr, nullptr, nullptr, nullptr,
};

}  // namespace
}  // namespace kelvora::py

PyMODINIT_FUNC PyInit__core(void) {
  using namespace kelvora::py;
  if (!intern_parameter_names() || !intern_result_strings() || !intern_keys() || !make_variant_records() ||
      !create_internal_failure_type())
    return fail();
  g_pipeline_type.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE;
  g_pipeline_type.tp_doc = "The analysis of real mixed-script comments with the built-in and the user's vocabularies.";
  g_pipeline_type.tp_new = pipeline_new;
  g_pipeline_type.tp_dealloc = pipeline_dealloc;
  g_pipeline_type.tp_methods = g_methods;
  if (PyType_Ready(&g_pipeline_type) < 0) return nullptr;
  Ref module(PyModule_Create(&g_module_def));
  if (!module) return nullptr;
  if (PyModule_AddObjectRef(module.get(), "Pipeline", reinterpret_cast<PyObject*>(&g_pipeline_type)) < 0)
    return nullptr;
  return module.release();
}
