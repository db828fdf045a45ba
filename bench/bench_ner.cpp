// Phrases per second of recognize_entities, beside route_phrase alone (the routing every
// entity run starts with) and the entity stages alone on routed tokens.
//
//   bench_ner [FILE]
//
// FILE, if given, is a tab-separated corpus whose first column holds one phrase per line (the
// first line is a header); otherwise a small built-in set of phrases is used.

#include "bench_corpus.hpp"
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "lexicon/lexicon.hpp"
#include "ner_mod/ner.hpp"
#include "ner_mod/rules.hpp"

namespace {

const char* const kBuiltIn[] = {
    "سيدي محمد بن علي ساكن ف زنقة 12 الورد حدا مستشفى ابن سينا الجامعي",
    "مشيت مع محمد وأمين لعيد الأضحى ف الدار البيضاء و رجعنا للرباط ب 300 درهم",
    "خدام ف شركة أطلس من 2015 و كنقرا ف مدرسة الوطنية ديال التجارة",
    "الحاج عمر شرا 3 كيلو د اللحم من سوق الأحد الساعة 10:30",
    "الفقيه بن صالح و سيدي سليمان و بني ملال كلهم ف المغرب",
    "wach nta mzyan lyoum ? ana ghadi ntsna 10 dqayq",
    "هاد الشي بزاف و الناس عيات من الغلا و الحكومة ساكتة",
    "عيطو ليا على 0612345678 ولا صيفطو ل a.b@gmail.com",
    "بالمغربي و العربية و الفرنساوية كنهضرو كاملين",
    "الدكتورة فاطمة الزهراء ف مصحة الشفاء ف حي السلام رقم 5",
};

// Phrases per second of f over the list, repeated for at least two seconds.
template <class F>
double phrases_per_second(std::size_t count, F f) {
  using clock = std::chrono::steady_clock;
  std::size_t done = 0;
  const auto start = clock::now();
  auto now = start;
  do {
    for (std::size_t i = 0; i < count; ++i) f(i);
    done += count;
    now = clock::now();
  } while (now - start < std::chrono::seconds(2));
  return double(done) / std::chrono::duration<double>(now - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kelvora;
  std::vector<std::string> phrases;
  if (argc > 1) {
    phrases = read_corpus(argv[1]);
    if (phrases.empty()) {
      std::cerr << "no phrases read from " << argv[1] << "\n";
      return 1;
    }
  } else {
    phrases.assign(std::begin(kBuiltIn), std::end(kBuiltIn));
  }
  const Lexicon& lex = lexicon();
  const NerConfig config{};

  // Warm-up loads every table outside the timings; the routed tokens feed the stages alone.
  std::vector<std::vector<TokenAnalysis>> routed;
  std::size_t tokens = 0;
  std::size_t entities = 0;
  for (const std::string& p : phrases) {
    routed.push_back(route_phrase(lex, p, config.analysis));
    tokens += routed.back().size();
    entities += recognize_entities(lex, p, config).entities.size();
  }
  std::printf("phrases: %zu  tokens: %zu  entities: %zu\n", phrases.size(), tokens, entities);

  std::size_t sink = 0;
  const double full = phrases_per_second(phrases.size(), [&](std::size_t i) {
    sink += recognize_entities(lex, phrases[i], config).tokens.size();
  });
  const double route = phrases_per_second(phrases.size(), [&](std::size_t i) {
    sink += route_phrase(lex, phrases[i], config.analysis).size();
  });
  const double stages = phrases_per_second(phrases.size(), [&](std::size_t i) {
    sink += ner::recognize_in_tokens(routed[i], false).tokens.size();
  });
  const double per_token = double(tokens) / double(phrases.size());
  for (const auto& [name, rate] : {std::pair{"recognize_entities", full},
                                   std::pair{"baseline: route_phrase", route},
                                   std::pair{"entity stages alone", stages}}) {
    std::printf("%-24s %12.0f phrases/s %9.0f ns/token\n", name, rate, 1e9 / rate / per_token);
  }
  return sink == 0 ? 1 : 0;
}
