// The pipeline's core stage alone (analysis and entities, no Python objects) over a corpus,
// on 1, 2, 4 and 8 threads sharing one vocabulary: phrases per second and the speed-up over
// one thread.
//
//   bench_pipeline_threads [FILE]
//
// FILE, if given, is a tab-separated corpus whose first column holds one phrase per line (the
// first line is a header); otherwise a small built-in set of phrases, repeated.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench_corpus.hpp"
#include "pipeline/pipeline.hpp"

namespace {

const char* const kBuiltIn[] = {
    "salam cv? ana f casa m3a sahbi Mohamed",
    "سيدي محمد بن علي ساكن ف زنقة 12 الورد حدا مستشفى ابن سينا الجامعي",
    "il a déserté son poste wach 3rfti chkoun howa",
    "zwin😍😍 &amp; bzaaaaf<br>wach 3lik a khoya",
    "مشيت مع محمد وأمين لعيد الأضحى ف الدار البيضاء و رجعنا للرباط ب 300 درهم",
    "khlst 200 dh f lhanout dyal l7ay",
};

double run(const std::vector<std::string>& phrases, std::size_t threads,
           const kelvora::pipeline::Vocabulary& v) {
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> entities{0};
  const auto start = std::chrono::steady_clock::now();
  auto worker = [&] {
    std::size_t found = 0;
    for (std::size_t i = next++; i < phrases.size(); i = next++) {
      const auto a = kelvora::pipeline::analyze_phrase(v, phrases[i]);
      found += kelvora::pipeline::find_entities(v, a).entities.size();
    }
    entities += found;
  };
  std::vector<std::thread> pool;
  for (std::size_t k = 1; k < threads; ++k) pool.emplace_back(worker);
  worker();
  for (auto& t : pool) t.join();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (entities == 0) std::fprintf(stderr, "no entity found\n");
  return static_cast<double>(phrases.size()) / seconds;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> phrases;
  if (argc > 1) phrases = read_corpus(argv[1]);
  if (phrases.empty()) {
    for (int r = 0; r < 2000; ++r)
      for (const char* p : kBuiltIn) phrases.emplace_back(p);
  }
  const auto vocab = kelvora::pipeline::builtin_vocabulary();
  run(phrases, 1, *vocab);  // warm-up: tables built, caches filled
  std::printf("pipeline core stage, %zu phrases, %u hardware threads\n", phrases.size(),
              std::thread::hardware_concurrency());
  double one = 0;
  for (std::size_t threads : {1, 2, 4, 8}) {
    double best = 0;
    for (int k = 0; k < 3; ++k) best = std::max(best, run(phrases, threads, *vocab));
    if (threads == 1) one = best;
    std::printf("  %zu thread(s): %9.0f phrases/s  %.2fx\n", threads, best, best / one);
  }
}
