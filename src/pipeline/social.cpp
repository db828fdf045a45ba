#include "pipeline/social.hpp"

#include "common/unicode_props.hpp"
#include "common/utf8.hpp"

namespace kelvora::pipeline {

namespace {

constexpr char32_t kZeroWidthJoiner = 0x200D;
constexpr char32_t kVariationSelector16 = 0xFE0F;
constexpr std::size_t kLongestEntity = 12;  // "&thetasym;" and the like; longer is no entity

bool is_regional_indicator(char32_t cp) noexcept { return cp >= 0x1F1E6 && cp <= 0x1F1FF; }

bool is_emoji_start(char32_t cp) noexcept {
  // ©, ® and ™ are pictographs too, but they are written inside words and names.
  if (cp < 0x2000) return false;
  return is_extended_pictographic(cp) || is_regional_indicator(cp);
}

char32_t lower_ascii(char32_t cp) noexcept {
  return (cp >= U'A' && cp <= U'Z') ? cp - U'A' + U'a' : cp;
}

class Cleaner {
 public:
  Cleaner(std::string_view original, const EntityTable& entities)
      : cps_(decode_utf8(original)), entities_(entities) {
    out_.original_size = cps_.size();
    out_.text.reserve(original.size() + 8);
    out_.begin.reserve(cps_.size() + 8);
    out_.end.reserve(cps_.size() + 8);
  }

  CleanText run() {
    std::size_t i = 0;
    const std::size_t n = cps_.size();
    while (i < n) {
      const char32_t cp = cps_[i];
      if (cp == U'&') {
        if (const std::size_t used = decode_entity(i)) {
          i += used;
          continue;
        }
      } else if (cp == U'<') {
        if (const std::size_t used = line_break(i)) {
          emit(U' ', i, i + used);
          i += used;
          continue;
        }
      } else if (is_emoji_start(cp)) {
        i = emoji_sequence(i);
        continue;
      }
      emit(cp, i, i + 1);
      ++i;
    }
    return std::move(out_);
  }

 private:
  void emit(char32_t cp, std::size_t begin, std::size_t end) {
    append_utf8(out_.text, cp);
    out_.begin.push_back(begin);
    out_.end.push_back(end);
  }

  // A space that stands for no original character: it maps to the empty stretch at `at`.
  void emit_gap(std::size_t at) { emit(U' ', at, at); }

  // &name; or &#NNN; or &#xHH; at i: the number of code points used, or 0.
  std::size_t decode_entity(std::size_t i) {
    std::size_t j = i + 1;
    const std::size_t limit = std::min(cps_.size(), i + kLongestEntity);
    while (j < limit && cps_[j] != U';' && cps_[j] != U'&' && cps_[j] < 0x80 &&
           cps_[j] != U' ') {
      ++j;
    }
    if (j >= limit || cps_[j] != U';' || j == i + 1) return 0;
    const std::size_t used = j + 1 - i;
    if (cps_[i + 1] == U'#') {
      char32_t value = 0;
      std::size_t k = i + 2;
      const bool hex = k < j && (cps_[k] == U'x' || cps_[k] == U'X');
      if (hex) ++k;
      if (k == j) return 0;
      for (; k < j; ++k) {
        const char32_t c = lower_ascii(cps_[k]);
        int digit;
        if (c >= U'0' && c <= U'9') {
          digit = static_cast<int>(c - U'0');
        } else if (hex && c >= U'a' && c <= U'f') {
          digit = static_cast<int>(c - U'a' + 10);
        } else {
          return 0;
        }
        value = value * (hex ? 16 : 10) + static_cast<char32_t>(digit);
        if (value > 0x10FFFF) return 0;
      }
      if (value == 0 || (value >= 0xD800 && value <= 0xDFFF)) return 0;
      emit(value, i, i + used);
      return used;
    }
    std::string name;
    for (std::size_t k = i; k <= j; ++k) name.push_back(static_cast<char>(cps_[k]));
    const auto it = entities_.find(name);
    if (it == entities_.end()) return 0;
    // The replacement may be several code points; all of them map to the whole reference.
    std::size_t pos = 0;
    while (pos < it->second.size()) emit(decode_one(it->second, pos), i, i + used);
    return used;
  }

  // <br>, <br/>, <br />, in any letter case: the number of code points, or 0.
  std::size_t line_break(std::size_t i) const {
    const std::size_t n = cps_.size();
    if (i + 3 >= n || lower_ascii(cps_[i + 1]) != U'b' || lower_ascii(cps_[i + 2]) != U'r')
      return 0;
    std::size_t j = i + 3;
    while (j < n && cps_[j] == U' ') ++j;
    if (j < n && cps_[j] == U'/') ++j;
    return (j < n && cps_[j] == U'>') ? j + 1 - i : 0;
  }

  // One emoji sequence with a space on each side; returns the position after it.
  std::size_t emoji_sequence(std::size_t i) {
    emit_gap(i);
    const std::size_t n = cps_.size();
    std::size_t j = i;
    emit(cps_[j], j, j + 1);
    ++j;
    while (j < n) {
      const char32_t cp = cps_[j];
      const bool joined = cp == kZeroWidthJoiner && j + 1 < n && is_emoji_start(cps_[j + 1]);
      if (cp == kVariationSelector16 || is_emoji_modifier(cp) || joined ||
          (is_regional_indicator(cp) && is_regional_indicator(cps_[j - 1]))) {
        emit(cp, j, j + 1);
        if (joined) {
          emit(cps_[j + 1], j + 1, j + 2);
          ++j;
        }
        ++j;
        continue;
      }
      break;
    }
    // A run of the same emoji stays one token (😂😂😂), as laughter does.
    while (j < n && cps_[j] == cps_[i]) {
      emit(cps_[j], j, j + 1);
      ++j;
    }
    emit_gap(j);
    return j;
  }

  std::u32string cps_;
  const EntityTable& entities_;
  CleanText out_;
};

}  // namespace

bool is_emoji_part(char32_t cp) noexcept {
  return is_emoji_start(cp) || cp == kVariationSelector16 || cp == kZeroWidthJoiner ||
         is_emoji_modifier(cp);
}

CleanText clean_social_text(std::string_view original, const EntityTable& entities) {
  // Most comments hold no entity, no tag and no emoji: then the text is its own clean form.
  bool plain = true;
  std::size_t pos = 0;
  std::size_t count = 0;
  while (pos < original.size() && plain) {
    const char c = original[pos];
    if (c == '&' || c == '<') {
      plain = false;
    } else if (static_cast<unsigned char>(c) < 0x80) {
      ++pos;
    } else {
      plain = !is_emoji_start(decode_one(original, pos));
    }
    ++count;
  }
  if (plain) {
    CleanText out;
    out.text = std::string(original);
    out.original_size = count;
    out.unchanged = true;
    return out;
  }
  return Cleaner(original, entities).run();
}

}  // namespace kelvora::pipeline
