#include "codeswitch/codeswitch.hpp"

#include <cmath>

#include "common/utf8.hpp"
#include "router/route_phrase.hpp"
#include "textprep/arabic.hpp"
#include "textprep/arabizi.hpp"
#include "textprep/script.hpp"

namespace kelvora {
namespace {

constexpr std::string_view kDarija = "darija";
constexpr std::string_view kNum = "num";
constexpr std::string_view kPunct = "punct";
constexpr std::string_view kOther = "other";
constexpr std::string_view kUnknown = "unknown";

bool has_arabic_char(std::string_view text) noexcept {
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (is_arabic_char(decode_one(text, pos))) return true;
  }
  return false;
}

double coverage(const std::vector<TokenAnalysis>& analyses) noexcept {
  std::size_t found = 0;
  for (const TokenAnalysis& a : analyses) found += a.entries.empty() ? 0 : 1;
  const std::size_t n = analyses.empty() ? 1 : analyses.size();
  return static_cast<double>(found) / static_cast<double>(n);
}

bool has_digit_2_to_9(std::string_view text) noexcept {
  for (char c : text) {
    if (c >= '2' && c <= '9') return true;
  }
  return false;
}

std::string_view general_label(const TokenAnalysis& a, bool arabic) noexcept {
  if (a.entries.empty()) return arabic ? kDarija : kUnknown;
  if (a.entries.size() == 1) return a.entries.front().lang;
  if (arabic) {
    for (const Entry& e : a.entries) {
      if (e.lang == kDarija) return kDarija;
    }
  }
  return a.entries.front().lang;
}

std::string_view language_label(const TokenAnalysis& a, bool arabic) noexcept {
  if (!a.semantic) return general_label(a, arabic);
  switch (*a.semantic) {
    case SemanticTag::Punct:
      return kPunct;
    case SemanticTag::Url:
    case SemanticTag::Email:
    case SemanticTag::Phone:
      return kOther;
    case SemanticTag::Cardinal:
    case SemanticTag::Decimal:
    case SemanticTag::Fraction:
    case SemanticTag::Ordinal:
    case SemanticTag::Percent:
      return kNum;
    case SemanticTag::Money:
      return a.entries.empty() ? kNum : std::string_view(a.entries.front().lang);
    case SemanticTag::Time:
    case SemanticTag::Date:
    case SemanticTag::Measure:
    case SemanticTag::Address:
      return a.entries.empty() ? kDarija : std::string_view(a.entries.front().lang);
  }
  return general_label(a, arabic);
}

double label_confidence(std::string_view lang, const TokenAnalysis& a, bool arabic) noexcept {
  if (lang == kNum || lang == kPunct || lang == kOther) return 1.0;
  if (lang == kUnknown) return 0.0;
  if (!a.entries.empty()) return a.confidence;
  if (lang == kDarija && arabic) return 0.5;
  return 0.0;
}

}  // namespace

CodeSwitchResult detect_code_switch(const Lexicon& lex, std::string_view phrase) {
  return detect_code_switch(lex, phrase, tokenize(phrase));
}

CodeSwitchResult detect_code_switch(const Lexicon& lex, std::string_view phrase,
                                    std::vector<Token> tokens) {
  // Which reading wins depends on lexicon entries alone, so only the winner is tagged.
  const AnalysisConfig plain{};
  AnalysisConfig untagged{};
  untagged.disable_semantic = true;
  std::vector<TokenAnalysis> analyses = route_tokens(lex, std::move(tokens), untagged);
  bool of_phrase = true;

  const Script script = detect_script(phrase);
  const bool digits = has_digit_2_to_9(phrase);
  const double own = coverage(analyses);
  // Without a digit 2..9 the transliteration can win only when the phrase's own coverage is
  // under 0.2, and never against full coverage: otherwise it need not be made at all.
  const bool could_win = own < 1.0 && (digits || own < 0.2);
  if ((script == Script::Latin || script == Script::Mixed) && could_win) {
    std::vector<TokenAnalysis> translit = route_phrase(lex, arabizi_to_arabic(phrase), untagged);
    const double other = coverage(translit);
    if ((digits || (other >= 0.5 && own < 0.2)) && other > own) {
      analyses = std::move(translit);
      of_phrase = false;
    }
  }
  tag_analyses(analyses, plain);

  CodeSwitchResult result;
  result.tokens_of_phrase = of_phrase;
  result.tokens.reserve(analyses.size());
  std::array<std::size_t, kStatLabels.size()> counts{};
  for (const TokenAnalysis& a : analyses) {
    const bool arabic = has_arabic_char(a.token);
    CodeSwitchToken t;
    t.index = a.index;
    t.char_offset = a.char_offset;
    t.lang = language_label(a, arabic);
    if (!a.entries.empty() && a.entries.front().latin_word) t.latin = *a.entries.front().latin_word;
    t.confidence = label_confidence(t.lang, a, arabic);

    std::size_t slot = kStatLabels.size() - 1;  // "unknown" takes every other label
    for (std::size_t k = 0; k + 1 < kStatLabels.size(); ++k) {
      if (kStatLabels[k] == t.lang) slot = k;
    }
    ++counts[slot];
    result.tokens.push_back(std::move(t));
  }

  // At most one span per token: one allocation, not one per doubling.
  result.spans.reserve(analyses.size());
  for (std::size_t i = 0; i < analyses.size(); ++i) {
    const std::string_view lang = result.tokens[i].lang;
    const TokenAnalysis& a = analyses[i];
    const std::size_t end = a.char_offset + count_code_points(a.token);
    if (i > 0 && result.spans.back().lang == lang) {
      CodeSwitchSpan& span = result.spans.back();
      span.text += ' ';
      span.text += a.token;
      span.end = end;
    } else {
      result.spans.push_back(CodeSwitchSpan{a.token, lang, a.char_offset, end});
    }
  }

  // The token texts move into the result once the spans have copied theirs.
  for (std::size_t i = 0; i < analyses.size(); ++i) result.tokens[i].token = std::move(analyses[i].token);
  if (const std::size_t n = analyses.size(); n > 0) {
    for (std::size_t k = 0; k < counts.size(); ++k) {
      const double share = static_cast<double>(counts[k]) / static_cast<double>(n) * 100.0 * 100.0;
      result.stats[k] = std::round(share) / 100.0;  // halves away from zero
    }
  }
  return result;
}

}  // namespace kelvora
