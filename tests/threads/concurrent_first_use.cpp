// 32 threads make their first call into every lazily built table at the same moment, then
// analyse phrases side by side. Run under ThreadSanitizer, which reports any data race (and,
// with halt_on_error, ends the run with its own exit code). The harness also checks that all
// threads were handed the same table and that every thread's results equal a sequential
// recomputation once the threads are done.
#include <barrier>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "codeswitch/codeswitch.hpp"
#include "lexicon/lexicon.hpp"
#include "ner_mod/gazetteer.hpp"
#include "ner_mod/ner.hpp"
#include "pipeline/pipeline.hpp"
#include "semantics/semantic_vocab.hpp"
#include "semantics/tagger.hpp"
#include "textprep/arabic.hpp"
#include "textprep/arabizi.hpp"
#include "textprep/script.hpp"
#include "tokenizer/tokenizer.hpp"

namespace {

constexpr int kThreads = 32;

const std::vector<std::string_view> kPhrases = {
    "سيدي محمد بن علي ساكن ف زنقة 12 الورد حدا مستشفى ابن سينا الجامعي",
    "مشيت مع محمد وأمين لعيد الأضحى ف الدار البيضاء و رجعنا للرباط ب 300 درهم",
    "الحاج عمر شرا 3 كيلو د اللحم من سوق الأحد الساعة 10:30",
    "wach nta mzyan lyoum ? ana ghadi ntsna 10 dqayq",
    "salam 3likom, labas? bghit nchri telephone jdid b 2000 dh",
    "عيطو ليا على 0612345678 ولا صيفطو ل a.b@gmail.com",
    "بالمغربي و العربية و الفرنساوية كنهضرو كاملين",
    "الدكتورة فاطمة الزهراء ف مصحة الشفاء ف حي السلام رقم 5",
    "merci bzaf 3la l'application, c'est top 👍",
    "",
};

// Enough of every analysis to tell two runs apart.
std::string digest(std::string_view phrase) {
  const kelvora::Lexicon& lex = kelvora::lexicon();
  std::string out;
  for (const auto& a : kelvora::route_phrase(lex, phrase, {})) {
    out += a.token + "/" + std::to_string(a.entries.size()) + "/" + std::to_string(a.confidence);
    out += a.semantic ? std::string(kelvora::tag_name(*a.semantic)) : "-";
    out += ' ';
  }
  const kelvora::CodeSwitchResult cs = kelvora::detect_code_switch(lex, phrase);
  for (const auto& t : cs.tokens) out += std::string(t.lang) + ' ';
  const kelvora::NerResult ner = kelvora::recognize_entities(lex, phrase, {});
  for (const auto& e : ner.entities) {
    out += std::string(e.entity_type) + ":" + std::to_string(e.start) + "-" +
           std::to_string(e.end) + ' ';
  }
  const kelvora::NormalizeResult n = kelvora::normalize(phrase);
  out += n.normalized + "|" + std::string(n.method) + "|";
  out += kelvora::arabizi_to_arabic(phrase) + "|" + kelvora::normalize_arabic(phrase) + "|";
  out += std::to_string(kelvora::tokenize(phrase).size());
  // The companion pipeline, on its built-in vocabulary shared by every thread.
  const auto vocab = kelvora::pipeline::builtin_vocabulary();
  const auto analysis = kelvora::pipeline::analyze_phrase(*vocab, phrase);
  for (const auto& t : analysis.tokens) out += "|" + std::string(t.lang) + ":" + t.arabic;
  for (const auto& e : kelvora::pipeline::find_entities(*vocab, analysis).entities) {
    out += "|" + std::string(e.type) + ":" + std::to_string(e.start) + "-" + std::to_string(e.end);
  }
  return out;
}

struct Seen {
  const void* lexicon = nullptr;
  const void* arabizi = nullptr;
  const void* semantic = nullptr;
  const void* names = nullptr;
  const void* groups = nullptr;
  const void* pipeline = nullptr;
  std::vector<std::string> digests;
};

}  // namespace

int main() {
  std::vector<Seen> seen(kThreads);
  std::barrier start(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      Seen& s = seen[t];
      // One barrier before each table, so all 32 first calls to it meet.
      start.arrive_and_wait();
      s.lexicon = &kelvora::lexicon();
      start.arrive_and_wait();
      s.arabizi = &kelvora::arabizi_map();
      start.arrive_and_wait();
      s.semantic = &kelvora::semantic_word_sets();
      start.arrive_and_wait();
      s.names = &kelvora::ner::name_gazetteer();
      start.arrive_and_wait();
      s.groups = &kelvora::ner::group_gazetteer();
      start.arrive_and_wait();
      s.pipeline = kelvora::pipeline::builtin_vocabulary().get();
      start.arrive_and_wait();
      // Every thread goes through every phrase, each from a different starting point.
      for (std::size_t k = 0; k < kPhrases.size() * 4; ++k) {
        s.digests.push_back(digest(kPhrases[(k + t) % kPhrases.size()]));
      }
    });
  }
  for (auto& thread : threads) thread.join();

  int failures = 0;
  for (int t = 0; t < kThreads; ++t) {
    const Seen& s = seen[t];
    if (s.lexicon != seen[0].lexicon || s.arabizi != seen[0].arabizi ||
        s.semantic != seen[0].semantic || s.names != seen[0].names ||
        s.groups != seen[0].groups || s.pipeline != seen[0].pipeline) {
      std::fprintf(stderr, "thread %d was handed another table\n", t);
      ++failures;
    }
    for (std::size_t k = 0; k < s.digests.size(); ++k) {
      const std::string_view phrase = kPhrases[(k + t) % kPhrases.size()];
      if (s.digests[k] != digest(phrase)) {
        std::fprintf(stderr, "thread %d: another result for \"%.*s\"\n", t,
                     static_cast<int>(phrase.size()), phrase.data());
        ++failures;
      }
    }
  }
  if (failures) return 1;
  std::printf("%d threads: same tables, same results for %zu analyses each\n", kThreads,
              seen[0].digests.size());
  return 0;
}
