#include "pipeline/fold.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include "common/utf8.hpp"
#include "textprep/arabic.hpp"

namespace kelvora::pipeline {

namespace {

constexpr char32_t fold_arabic_char(char32_t cp) noexcept {
  switch (cp) {
    case 0x0622: case 0x0623: case 0x0625: case 0x0671:
      return 0x0627;  // alef with madda, hamza above or below, wasla -> alef
    case 0x0649: case 0x06CC:
      return 0x064A;  // alef maqsura, Farsi yeh -> yeh
    case 0x0629:
      return 0x0647;  // teh marbuta -> heh
    case 0x06A9: case 0x06AF: case 0x06AD:
      return 0x0643;  // keheh, gaf, ng -> kaf
    default:
      if (cp >= U'A' && cp <= U'Z') return cp - U'A' + U'a';
      return cp;
  }
}

constexpr bool dropped_in_arabic(char32_t cp) noexcept {
  return (cp >= 0x064B && cp <= 0x065F) || cp == 0x0640 || cp == 0x0670;
}

// The base letter of an accented Latin letter (Latin-1 Supplement and the common letters of
// Latin Extended-A), or 0 when the letter has none; two-letter ligatures are handled apart.
char32_t latin_base(char32_t cp) noexcept {
  if (cp >= U'A' && cp <= U'Z') return cp - U'A' + U'a';
  if (cp < 0xC0) return 0;
  static constexpr char kLatin1[] =  // U+00C0 .. U+00FF, lower-cased base letters; 0: none
      "aaaaaaaceeeeiiii" "dnooooo\0ouuuuyts" "aaaaaaaceeeeiiii" "dnooooo\0ouuuuyty";
  if (cp <= 0xFF) return static_cast<unsigned char>(kLatin1[cp - 0xC0]);
  switch (cp) {
    case 0x0100: case 0x0101: case 0x0102: case 0x0103: case 0x0104: case 0x0105: return U'a';
    case 0x0106: case 0x0107: case 0x010C: case 0x010D: return U'c';
    case 0x0112: case 0x0113: case 0x0116: case 0x0117: case 0x0118: case 0x0119:
    case 0x011A: case 0x011B: return U'e';
    case 0x011E: case 0x011F: return U'g';
    case 0x012A: case 0x012B: case 0x012E: case 0x012F: case 0x0130: case 0x0131: return U'i';
    case 0x0141: case 0x0142: return U'l';
    case 0x0143: case 0x0144: case 0x0147: case 0x0148: return U'n';
    case 0x014C: case 0x014D: case 0x0150: case 0x0151: return U'o';
    case 0x015A: case 0x015B: case 0x015E: case 0x015F: case 0x0160: case 0x0161: return U's';
    case 0x016A: case 0x016B: case 0x016E: case 0x016F: case 0x0170: case 0x0171: return U'u';
    case 0x0178: return U'y';
    case 0x0179: case 0x017A: case 0x017B: case 0x017C: case 0x017D: case 0x017E: return U'z';
    default: return 0;
  }
}

// The code points of the Arabic block U+0600..U+06FF that fold_arabic changes or drops, one
// bit each: a word made of other letters of the block, ASCII other than capitals and no letter
// twice in a row is its own fold, and is recognised two bytes per letter without decoding.
constexpr auto kChangedInBlock = [] {
  std::array<std::uint64_t, 4> bits{};
  for (char32_t cp = 0x0600; cp <= 0x06FF; ++cp) {
    if (dropped_in_arabic(cp) || fold_arabic_char(cp) != cp) bits[(cp - 0x0600) >> 6] |= std::uint64_t{1} << (cp & 63);
  }
  return bits;
}();

// The length of the longest start of word that fold_arabic leaves as it is, read as bytes: it
// stops before the first code point outside ASCII and the Arabic block, before a letter of the
// block that folds, before an ASCII capital and before the second of two equal Arabic letters.
// `last` is the last code point of that start, 0 when there is none.
std::size_t unchanged_prefix(std::string_view word, char32_t& last) noexcept {
  const auto* s = reinterpret_cast<const unsigned char*>(word.data());
  const std::size_t n = word.size();
  std::size_t pos = 0;
  last = 0;
  while (pos < n) {
    const unsigned char b0 = s[pos];
    if (b0 < 0x80) {
      if (b0 >= 'A' && b0 <= 'Z') break;
      last = b0;
      ++pos;
      continue;
    }
    // U+0600..U+06FF: D8..DB and a continuation byte.
    if (b0 < 0xD8 || b0 > 0xDB || pos + 1 >= n || (s[pos + 1] & 0xC0) != 0x80) break;
    const char32_t cp = (static_cast<char32_t>(b0 & 0x1F) << 6) | (s[pos + 1] & 0x3F);
    if (((kChangedInBlock[(cp - 0x0600) >> 6] >> (cp & 63)) & 1) || cp == last) break;
    last = cp;
    pos += 2;
  }
  return pos;
}

}  // namespace

void fold_arabic(std::string_view word, std::string& out) {
  // Most words need no change: the code points up to the first one that does are copied at
  // once, and a word with none is copied whole.
  char32_t last = 0;
  std::size_t pos = unchanged_prefix(word, last);
  while (pos < word.size()) {
    const std::size_t start = pos;
    const char32_t cp = decode_one(word, pos);
    const char32_t folded = fold_arabic_char(cp);
    if (dropped_in_arabic(cp) || folded != cp || cp == 0xFFFD || (folded == last && is_arabic_char(folded))) {
      pos = start;
      break;
    }
    last = folded;
  }
  out.assign(word.substr(0, pos));
  if (pos == word.size()) return;
  out.reserve(word.size());
  while (pos < word.size()) {
    const std::size_t start = pos;
    const char32_t cp = decode_one(word, pos);
    if (dropped_in_arabic(cp)) continue;
    const char32_t folded = fold_arabic_char(cp);
    if (folded == last && is_arabic_char(folded)) continue;  // a stretched letter
    if (folded == cp && cp != 0xFFFD) {
      out.append(word.substr(start, pos - start));  // unchanged: its bytes as they are
    } else {
      append_utf8(out, folded);
    }
    last = folded;
  }
}

std::string fold_arabic(std::string_view word) {
  std::string out;
  fold_arabic(word, out);
  return out;
}

std::string fold_latin(std::string_view word) {
  if (is_ascii(word)) {
    // ASCII: lower-cased, runs of three or more of a letter cut to one, byte by byte.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    std::string out;
    out.reserve(word.size());
    for (std::size_t i = 0; i < word.size();) {
      const char c = lower(word[i]);
      std::size_t j = i + 1;
      while (j < word.size() && lower(word[j]) == c) ++j;
      out.push_back(c);
      if (j - i == 2) out.push_back(c);
      i = j;
    }
    return out;
  }
  std::u32string cps;
  cps.reserve(word.size());
  std::size_t pos = 0;
  while (pos < word.size()) {
    const char32_t cp = decode_one(word, pos);
    if (cp == 0x0152 || cp == 0x0153) {  // œ
      cps.push_back(U'o');
      cps.push_back(U'e');
    } else if (cp == 0x00C6 || cp == 0x00E6) {  // æ
      cps.push_back(U'a');
      cps.push_back(U'e');
    } else if (cp == 0x2019 || cp == 0x2018) {
      cps.push_back(U'\'');
    } else if (const char32_t base = latin_base(cp)) {
      cps.push_back(base);
    } else {
      cps.push_back(cp);
    }
  }
  std::string out;
  out.reserve(cps.size());
  for (std::size_t i = 0; i < cps.size();) {
    std::size_t j = i + 1;
    while (j < cps.size() && cps[j] == cps[i]) ++j;
    const std::size_t run = j - i;
    append_utf8(out, cps[i]);
    if (run == 2) append_utf8(out, cps[i]);
    i = j;
  }
  return out;
}

std::string fold_word(std::string_view word) {
  std::size_t pos = 0;
  while (pos < word.size()) {
    if (is_arabic_char(decode_one(word, pos))) return fold_arabic(word);
  }
  return fold_latin(word);
}

}  // namespace kelvora::pipeline
