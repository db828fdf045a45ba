// The open pipeline for real mixed-script comments.
//
// One pass analyses a phrase for every view: social-media clean-up with a map back to the
// original (HTML entities, <br>, emoji as tokens of their own), tokens with their lexicon
// senses found through spelling folds (ة/ه, ى/ي, hamza, stretched letters), Arabizi words read
// through their Arabic spelling, a language per token that tells French, English and Spanish
// in Latin letters from Arabizi Darija, semantic tags, and entities from trigger words and
// from names in both scripts. Every offset counts code points of the ORIGINAL phrase, so
// phrase[start:end] is always the text of a token, span or entity as the caller wrote it.
// Pure functions of the phrase and an immutable Vocabulary: safe to run on many threads.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pipeline/vocab.hpp"
#include "router/route_phrase.hpp"

namespace kelvora::pipeline {

enum class TokenKind : std::uint8_t { Word, Punct, Emoji, Handle, Hashtag, Web };

struct PipelineToken {
  std::size_t start = 0;  // code points of the original phrase
  std::size_t end = 0;
  std::string text;       // the token as analysed: the original with entities decoded
  std::string arabic;     // the Arabizi reading analysed of a Latin word; empty when there is
                          // none, and for a word in Arabic script, which is its own reading
  std::string folded;     // the text in its spelling fold (words only), the key of every list
  TokenKind kind = TokenKind::Word;
  bool latin = false;        // written in Latin letters
  bool capitalized = false;  // a Latin word that starts with a capital
  bool arabic_script = false;  // a word in Arabic script: text is the reading analysed
  std::string_view lang;     // "darija", "fr", "en", "es", "num", "punct", "other", "unknown"
  double lang_confidence = 0.0;

  // The Arabic-script reading analysed; empty when there is none.
  std::string_view reading() const noexcept {
    return arabic_script ? std::string_view(text) : std::string_view(arabic);
  }
};

struct PipelineAnalysis {
  std::vector<PipelineToken> tokens;
  // One per token, in token order: the senses, stem and semantic tag of the reading analysed.
  // Its token text is the text the entity rules read (the Arabic reading where the token keeps
  // one, else the token's text), so that the rules take this list as it is, without a copy.
  std::vector<TokenAnalysis> analyses;
  std::string original;                    // the phrase as given
  std::vector<std::size_t> original_bytes; // byte offset of every code point, and the end

  // The original text of the code points [start, end).
  std::string_view slice(std::size_t start, std::size_t end) const noexcept {
    return std::string_view(original).substr(original_bytes[start],
                                             original_bytes[end] - original_bytes[start]);
  }
};

PipelineAnalysis analyze_phrase(const Vocabulary& v, std::string_view phrase,
                                const AnalysisConfig& config = {});

// One word alone, as the one token of its own analysis.
PipelineAnalysis analyze_single_word(const Vocabulary& v, std::string_view word);

struct PipelineSpan {
  std::size_t start = 0;
  std::size_t end = 0;
  std::string_view lang;
  std::size_t first = 0;  // token indices, inclusive
  std::size_t last = 0;
};

struct PipelineCodeSwitch {
  std::vector<PipelineSpan> spans;
  std::array<double, 8> stats{};  // percentages in the order darija fr en es num punct other unknown
};

PipelineCodeSwitch code_switch(const PipelineAnalysis& a);

struct PipelineEntity {
  std::size_t start = 0;
  std::size_t end = 0;
  std::string_view type;
  std::size_t first = 0;  // token indices, inclusive
  std::size_t last = 0;
  double confidence = 0.0;
};

struct PipelineNer {
  std::vector<PipelineEntity> entities;
  std::vector<std::optional<std::string_view>> tags;  // one per token
};

PipelineNer find_entities(const Vocabulary& v, const PipelineAnalysis& a,
                          bool disable_ner_triggers = false);

// Keeps the entities and tags whose type is among labels.
void filter_entities(PipelineNer& ner, const std::vector<std::string>& labels);

}  // namespace kelvora::pipeline
