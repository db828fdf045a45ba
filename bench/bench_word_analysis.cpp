// The cost of analyze_word on a word that is a lexicon key against a word that matches
// nothing, on the words of ordinary phrases.
//
//   bench_word_analysis [FILE]
//
// FILE, if given, is a tab-separated corpus whose first column holds one phrase per line (the
// first line is a header); otherwise a small built-in set of phrases is used. The phrases are
// tokenized, each token analysed once to sort it: keys (an exact match), words that match
// nothing, and the rest (matched after stripping, not timed here). Each group is then timed
// as a whole, best of several rounds, in nanoseconds per word.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_corpus.hpp"
#include "lexicon/lexicon.hpp"
#include "router/word_analysis.hpp"
#include "tokenizer/tokenizer.hpp"

namespace {

const char* const kBuiltIn[] = {
    "شريت 3 كيلو د الطماطم ب 15 درهم ف السوق",
    "غادي نمشي للخدمة الساعة 8 و نرجع ف الوحدة ونص",
    "الماتش غدوة مع 9 د الليل و التذكرة ب خمسين درهم",
    "سكنت ف زنقة الحرية رقم 12 عشر سنين",
    "عيط ليا على 0612345678 ولا صيفط ليا ف الواتساب",
    "كنت كنقرا ف الثمانينات و دابا عندي 2 ولاد",
    "wach nta mzyan lyoum ? ana ghadi ntsna 10 dqayq",
    "salam khoya, kidayr? bghit nchri tomobil jdida f casa",
    "هاد الشي بزاف و الناس عيات من الغلا و الحكومة ساكتة",
    "والله ما عرفت شنو نقول ليك، الحاجة زوينة بزاف",
    "merci bzaf a sahbi, had l video top",
    "جيت التانية ف المسابقة و ربحت 1000 درهم",
};

double ns_per_word(const kelvora::Lexicon& lex, const std::vector<std::string>& words) {
  if (words.empty()) return 0.0;
  double best = 1e300;
  std::size_t sink = 0;
  for (int round = 0; round < 7; ++round) {
    const auto start = std::chrono::steady_clock::now();
    for (int rep = 0; rep < 20; ++rep) {
      for (const std::string& w : words) sink += kelvora::analyze_word(lex, w, false, false).entries.size();
    }
    const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
    best = std::min(best, elapsed.count() / (20.0 * static_cast<double>(words.size())));
  }
  if (sink == 42) std::puts("");  // keeps the calls from being optimised away
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> phrases;
  if (argc > 1) phrases = read_corpus(argv[1]);
  if (phrases.empty()) phrases.assign(std::begin(kBuiltIn), std::end(kBuiltIn));
  const kelvora::Lexicon& lex = kelvora::lexicon();

  std::vector<std::string> keys, nothing;
  std::size_t stripped = 0;
  for (const std::string& p : phrases) {
    for (kelvora::Token& t : kelvora::tokenize(p)) {
      const kelvora::TokenAnalysis a = kelvora::analyze_word(lex, t.text, false, false);
      if (a.confidence == 1.0) {
        keys.push_back(std::move(t.text));
      } else if (a.entries.empty()) {
        nothing.push_back(std::move(t.text));
      } else {
        ++stripped;
      }
    }
  }
  const double key = ns_per_word(lex, keys);
  const double none = ns_per_word(lex, nothing);
  std::printf("%zu phrases: %zu keys, %zu words that match nothing, %zu matched after stripping\n",
              phrases.size(), keys.size(), nothing.size(), stripped);
  std::printf("analyze_word, key:            %7.1f ns/word\n", key);
  std::printf("analyze_word, matches nothing: %6.1f ns/word  (%.2fx a key; goal <= 3x)\n", none,
              key > 0 ? none / key : 0.0);
  return 0;
}
