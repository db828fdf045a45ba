// The second stage of Arabic normalization as a streaming state machine, shared with the
// transliteration, which writes its letters straight into it. Internal to textprep.
#pragma once

#include <cstddef>
#include <string>

#include "common/unicode_props.hpp"
#include "common/utf8.hpp"
#include "textprep/arabic.hpp"

namespace kelvora::collapse {

constexpr char32_t kSpace = 0x0020;

constexpr bool is_diacritic(char32_t cp) noexcept { return cp >= 0x064B && cp <= 0x065F; }
constexpr bool is_tatweel(char32_t cp) noexcept { return cp == 0x0640; }
constexpr bool is_superscript_alef(char32_t cp) noexcept { return cp == 0x0670; }
constexpr bool is_arabic_indic_digit(char32_t cp) noexcept { return cp >= 0x0660 && cp <= 0x0669; }

// A run of one Arabic letter is emphasis (or a double letter spelled without shadda) and
// shrinks to one. Marks, tatweel and the Arabic-Indic digits are excluded: a run of marks is
// rare and meaningful, and 11 written in Arabic-Indic digits must stay eleven.
constexpr bool is_collapsible(char32_t cp) noexcept {
  return is_arabic_char(cp) && !is_diacritic(cp) && !is_tatweel(cp) &&
         !is_superscript_alef(cp) && !is_arabic_indic_digit(cp);
}

// Where the collapser writes: UTF-8 into a std::string, or code points one per unit into a
// caller's buffer. Both count their length in their own units.
class Utf8Sink {
 public:
  explicit Utf8Sink(std::string& out) : out_(out) {}
  std::size_t size() const noexcept { return out_.size(); }
  void append(char32_t cp) { append_utf8(out_, cp); }
  void resize(std::size_t n) { out_.resize(n); }

 private:
  std::string& out_;
};

template <class Unit>
class UnitSink {
 public:
  explicit UnitSink(Unit* out) noexcept : out_(out) {}
  std::size_t size() const noexcept { return n_; }
  void append(char32_t cp) noexcept { out_[n_++] = static_cast<Unit>(cp); }
  void resize(std::size_t n) noexcept { n_ = n; }

 private:
  Unit* out_;
  std::size_t n_ = 0;
};

// Stage 2 as a streaming state machine, so that stage 1 can feed it one code point at a time
// and the whole normalization stays a single pass. A code point is skipped when it repeats
// the last one written and that one collapses (an Arabic letter, or the space); leading white
// space is never written, and the output is cut back after the last non-white-space code point
// at the end. That is the same as collapsing first and trimming afterwards, because a code
// point collapses only into the same code point: a run of spaces shrinks to one space, and
// never merges with what trimming keeps.
template <class Sink>
class Collapser {
 public:
  // Appends to out; what out held before is left alone and counts for nothing.
  explicit Collapser(Sink out) : out_(out), base_(out_.size()), kept_(out_.size()) {}

  void push(char32_t cp) { push(cp, cp == kSpace || is_collapsible(cp), is_white_space(cp)); }

  // The same for a code point its caller has classified already: whether a run of it shrinks
  // to one, and whether it is white space.
  void push(char32_t cp, bool collapses, bool white) {
    if (have_last_ && cp == last_ && collapses) return;
    if (white && out_.size() == base_) return;  // leading white space
    out_.append(cp);
    last_ = cp;
    have_last_ = true;
    if (!white) kept_ = out_.size();
  }

  // Cuts the trailing white space; the length of the output, in the sink's units.
  std::size_t finish() {
    out_.resize(kept_);
    return kept_;
  }

 private:
  Sink out_;
  std::size_t base_;
  std::size_t kept_;  // length up to the last non-white-space code point
  char32_t last_ = 0;
  bool have_last_ = false;
};

}  // namespace kelvora::collapse
