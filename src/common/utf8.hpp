// UTF-8 helpers shared by every subsystem.
//
// Texts arrive from Python as valid UTF-8 (the binding refuses lone surrogates), so decoding
// never sees malformed input there. For robustness the decoder still accepts any bytes: each
// byte of a malformed sequence decodes to U+FFFD and counts as one code point.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelvora {

// A text decoded once into code points, with the byte offset of every code point so that
// runs of code points can be sliced out of the original bytes without re-encoding.
struct DecodedText {
  std::u32string cps;                // code points
  std::vector<std::size_t> offsets;  // offsets[i] = byte offset of cps[i]; offsets[n] = size
  std::string_view bytes;            // the original text (not owned)

  std::size_t size() const noexcept { return cps.size(); }
  // Bytes of the code points [begin, end).
  std::string_view slice(std::size_t begin, std::size_t end) const noexcept {
    return bytes.substr(offsets[begin], offsets[end] - offsets[begin]);
  }
};

// Decodes one sequence of two or more bytes (or a malformed byte) at bytes[pos]; advances pos
// past it. decode_one's out-of-line part.
char32_t decode_multibyte(std::string_view bytes, std::size_t& pos) noexcept;

// Decodes one code point starting at bytes[pos]; advances pos past it. ASCII and the
// two-byte sequences (Arabic, accented Latin letters) are decoded in line.
inline char32_t decode_one(std::string_view bytes, std::size_t& pos) noexcept {
  const auto b0 = static_cast<unsigned char>(bytes[pos]);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  // C2..DF then a continuation byte: never overlong, never a surrogate.
  if (b0 >= 0xC2 && b0 <= 0xDF && pos + 1 < bytes.size()) {
    const auto b1 = static_cast<unsigned char>(bytes[pos + 1]);
    if ((b1 & 0xC0) == 0x80) {
      pos += 2;
      return (static_cast<char32_t>(b0 & 0x1F) << 6) | (b1 & 0x3F);
    }
  }
  return decode_multibyte(bytes, pos);
}

DecodedText decode_with_offsets(std::string_view bytes);
std::u32string decode_utf8(std::string_view bytes);

inline void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
    return;
  }
  // One append of the whole sequence rather than a push_back per byte.
  char bytes[4];
  std::size_t n;
  if (cp < 0x800) {
    bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
    n = 1;
  } else if (cp < 0x10000) {
    bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
    bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    n = 2;
  } else {
    bytes[0] = static_cast<char>(0xF0 | (cp >> 18));
    bytes[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    n = 3;
  }
  bytes[n++] = static_cast<char>(0x80 | (cp & 0x3F));
  out.append(bytes, n);
}
std::string encode_utf8(std::u32string_view cps);

std::size_t count_code_points(std::string_view bytes) noexcept;

// Every byte is ASCII: the text's code points are its bytes.
inline bool is_ascii(std::string_view bytes) noexcept {
  unsigned char any = 0;
  for (const char c : bytes) any |= static_cast<unsigned char>(c);
  return any < 0x80;
}

// "line L column C" (1-based) of a byte offset in a document, for its error messages. Columns
// count code points, the way an editor shows them: in an Arabic document a byte column would
// be twice too large.
std::string line_and_column(std::string_view text, std::size_t offset);

}  // namespace kelvora
