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

// What the result needs of a token's text, read in one pass: its code points, counted one
// per step of the shared decoder as count_code_points counts them, and whether one of them
// is an Arabic character.
struct TextFacts {
  std::size_t code_points = 0;
  bool arabic = false;
};

TextFacts text_facts(std::string_view text) noexcept {
  TextFacts facts;
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      ++pos;  // no ASCII character is Arabic
    } else {
      facts.arabic |= is_arabic_char(decode_one(text, pos));
    }
    ++facts.code_points;
  }
  return facts;
}

// The statistics slot of a label: its index in kStatLabels, "unknown" for any other text.
constexpr std::size_t kUnknownSlot = kStatLabels.size() - 1;
constexpr std::size_t stat_slot(std::string_view lang) noexcept {
  const std::size_t k = stat_label_slot(lang);
  return k == kStatLabels.size() ? kUnknownSlot : k;
}

// Share of tokens with at least one lexicon entry: 3 of 4 gives 0.75. An empty list is divided by
// 1, giving 0 instead of NaN.
double coverage(const std::vector<TokenAnalysis>& analyses) noexcept {
  std::size_t found = 0;
  for (const TokenAnalysis& a : analyses) found += a.entries.empty() ? 0 : 1;
  const std::size_t n = analyses.empty() ? 1 : analyses.size();
  return static_cast<double>(found) / static_cast<double>(n);
}

// Arabizi writes some Arabic letters as digits, such as 3 and 7, so a digit hints at it; a plain
// number like 25 counts as well.
bool has_digit_2_to_9(std::string_view text) noexcept {
  for (char c : text) {
    if (c >= '2' && c <= '9') return true;
  }
  return false;
}

// A single entry decides even for an Arabic-script token; the preference for darija applies only
// when several entries compete.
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

// slot is stat_slot(lang).
double label_confidence(std::string_view lang, std::size_t slot, const TokenAnalysis& a,
                        bool arabic) noexcept {
  if (slot == 4 || slot == 5 || slot == 6) return 1.0;  // num, punct, other
  if (slot == kUnknownSlot && lang == kUnknown) return 0.0;
  if (!a.entries.empty()) return a.confidence;
  if (slot == 0 && arabic) return 0.5;  // darija
  return 0.0;
}

// Which reading wins depends on lexicon entries alone, so the readings are routed without
// the semantic stage and only the winner is tagged.
constexpr AnalysisConfig kUntagged{.disable_semantic = true};

// The rest of the detection, from the phrase's own reading routed with kUntagged.
CodeSwitchResult detect_in_reading(const Lexicon& lex, std::string_view phrase,
                                   std::vector<TokenAnalysis> analyses) {
  const AnalysisConfig plain{};
  const AnalysisConfig& untagged = kUntagged;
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
  // At most one span per token: one allocation, not one per doubling.
  result.spans.reserve(analyses.size());
  for (std::size_t i = 0; i < analyses.size(); ++i) {
    const TokenAnalysis& a = analyses[i];
    const TextFacts facts = text_facts(a.token);
    CodeSwitchToken& t = result.tokens.emplace_back();
    t.index = a.index;
    t.char_offset = a.char_offset;
    t.lang = language_label(a, facts.arabic);
    if (!a.entries.empty() && a.entries.front().latin_word) t.latin = *a.entries.front().latin_word;
    const std::size_t slot = stat_slot(t.lang);  // "unknown" takes every other label
    t.confidence = label_confidence(t.lang, slot, a, facts.arabic);
    ++counts[slot];

    // Neighbours with the same label share a span.
    const std::string_view lang = t.lang;
    const std::size_t end = a.char_offset + facts.code_points;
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

}  // namespace

CodeSwitchResult detect_code_switch(const Lexicon& lex, std::string_view phrase) {
  return detect_code_switch(lex, phrase, tokenize(phrase));
}

CodeSwitchResult detect_code_switch(const Lexicon& lex, std::string_view phrase,
                                    std::vector<Token> tokens) {
  return detect_in_reading(lex, phrase, route_tokens(lex, std::move(tokens), kUntagged));
}

CodeSwitchResult detect_code_switch(const Lexicon& lex, std::string_view phrase,
                                    const std::vector<TokenSpan>& spans) {
  return detect_in_reading(lex, phrase, route_spans(lex, phrase, spans, kUntagged));
}

}  // namespace kelvora
