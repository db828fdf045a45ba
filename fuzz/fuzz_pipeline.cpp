#include <string_view>

#include "common/utf8.hpp"
#include "fuzz_common.hpp"
#include "pipeline/pipeline.hpp"

// The companion pipeline on any text, and its name-document reader. The input up to its
// first NUL byte is a phrase for the built-in pipeline: every offset must lie in the phrase,
// in order, and every entity and span on whole tokens. The rest is read as a user's name
// document, which may be refused but only with a DocumentError.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace p = kelvora::pipeline;
  const std::string_view text = fuzz_text(data, size);
  const std::size_t nul = text.find('\0');
  const std::string_view phrase = text.substr(0, nul);

  static const auto vocab = p::builtin_vocabulary();
  const p::PipelineAnalysis a = p::analyze_phrase(*vocab, phrase);
  const std::size_t n = kelvora::count_code_points(phrase);
  std::size_t last_end = 0;
  for (const p::PipelineToken& t : a.tokens) {
    FUZZ_CHECK(last_end <= t.start && t.start < t.end && t.end <= n);
    last_end = t.end;
  }
  const p::PipelineNer ner = p::find_entities(*vocab, a);
  FUZZ_CHECK(ner.tags.size() == a.tokens.size());
  for (const p::PipelineEntity& e : ner.entities) {
    FUZZ_CHECK(e.first <= e.last && e.last < a.tokens.size());
    FUZZ_CHECK(e.start == a.tokens[e.first].start && e.end == a.tokens[e.last].end);
  }
  const p::PipelineCodeSwitch cs = p::code_switch(a);
  for (const p::PipelineSpan& s : cs.spans) FUZZ_CHECK(s.start < s.end && s.end <= n);

  if (nul != std::string_view::npos) {
    p::Vocabulary user;
    try {
      p::add_gazetteer_document(user, {"fuzz", std::string(text.substr(nul + 1))});
    } catch (const p::DocumentError&) {
      // refused, with its message: fine
    }
  }
  return 0;
}
