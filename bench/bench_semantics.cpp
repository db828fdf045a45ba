// Tokens per second of tag_semantics over ordinary phrases.
//
//   bench_semantics [FILE]
//
// FILE, if given, is a tab-separated corpus whose first column holds one phrase per line (the
// first line is a header); otherwise a small built-in set of phrases is used. Phrases are split
// at ASCII white space, which is close enough to the tokenizer for timing the tagger alone.

#include "bench_corpus.hpp"
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "semantics/tagger.hpp"

namespace {

const char* const kBuiltIn[] = {
    "شريت 3 كيلو د الطماطم ب 15 درهم ف السوق",
    "غادي نمشي للخدمة الساعة 8 و نرجع ف الوحدة ونص",
    "الماتش غدوة مع 9 د الليل و التذكرة ب خمسين درهم",
    "سكنت ف زنقة الحرية رقم 12 عشر سنين",
    "عيط ليا على 0612345678 ولا صيفط ليا ف الواتساب",
    "الأسعار طلعات ب 20% من رمضان لليوم",
    "كنت كنقرا ف الثمانينات و دابا عندي 2 ولاد",
    "wach nta mzyan lyoum ? ana ghadi ntsna 10 dqayq",
    "المسافة 120 كلم و الطوموبيل كتصرف 6.5 ليتر",
    "الاجتماع نهار الخميس 15 مارس من 10:30 حتى الوحدة",
    "هاد الشي بزاف و الناس عيات من الغلا و الحكومة ساكتة",
    "جيت التانية ف المسابقة و ربحت 1000 درهم",
};

std::vector<std::vector<std::string>> split_phrases(const std::vector<std::string>& phrases) {
  std::vector<std::vector<std::string>> out;
  for (const std::string& p : phrases) {
    std::vector<std::string> tokens;
    std::string cur;
    for (char c : p) {
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
        if (!cur.empty()) tokens.push_back(std::move(cur)), cur.clear();
      } else {
        cur.push_back(c);
      }
    }
    if (!cur.empty()) tokens.push_back(std::move(cur));
    if (!tokens.empty()) out.push_back(std::move(tokens));
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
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
  const auto split = split_phrases(phrases);
  std::vector<std::vector<std::string_view>> views;
  std::size_t tokens_per_round = 0;
  for (const auto& p : split) {
    views.emplace_back(p.begin(), p.end());
    tokens_per_round += p.size();
  }

  // Warm-up builds the word sets outside the timed part.
  std::size_t tagged = 0;
  for (const auto& v : views) tagged += kelvora::tag_semantics(v).size();

  using clock = std::chrono::steady_clock;
  std::size_t tokens = 0;
  std::size_t with_tag = 0;
  const auto start = clock::now();
  auto now = start;
  do {
    for (const auto& v : views) {
      for (const auto& t : kelvora::tag_semantics(v)) with_tag += t.has_value();
    }
    tokens += tokens_per_round;
    now = clock::now();
  } while (now - start < std::chrono::seconds(2));
  const double secs = std::chrono::duration<double>(now - start).count();

  std::printf("phrases: %zu  tokens/round: %zu  tagged share: %.3f\n", views.size(),
              tokens_per_round, tokens ? double(with_tag) / double(tokens) : 0.0);
  std::printf("tag_semantics: %.2f M tokens/s (%.1f ns/token)\n", tokens / secs / 1e6,
              secs * 1e9 / double(tokens));
  return tagged == tokens_per_round ? 0 : 1;
}
