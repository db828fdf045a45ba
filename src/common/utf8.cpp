#include "common/utf8.hpp"

namespace kelvora {

namespace {
constexpr char32_t kReplacement = 0xFFFD;

inline bool is_continuation(unsigned char b) noexcept { return (b & 0xC0) == 0x80; }
}  // namespace

char32_t decode_multibyte(std::string_view bytes, std::size_t& pos) noexcept {
  const auto b0 = static_cast<unsigned char>(bytes[pos]);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  std::size_t len;
  char32_t cp;
  char32_t min;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    ++pos;
    return kReplacement;
  }
  if (pos + len > bytes.size()) {
    ++pos;
    return kReplacement;
  }
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(bytes[pos + k]);
    if (!is_continuation(b)) {
      ++pos;
      return kReplacement;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return kReplacement;
  }
  pos += len;
  return cp;
}

DecodedText decode_with_offsets(std::string_view bytes) {
  DecodedText out;
  out.bytes = bytes;
  // Sized for the worst case (one code point per byte) and trimmed once at the end, so the
  // loop writes through pointers instead of growing two containers step by step.
  out.cps.resize(bytes.size());
  out.offsets.resize(bytes.size() + 1);
  char32_t* cp = out.cps.data();
  std::size_t* offset = out.offsets.data();
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    *offset++ = pos;
    const auto b = static_cast<unsigned char>(bytes[pos]);
    if (b < 0x80) {
      *cp++ = b;
      ++pos;
    } else {
      *cp++ = decode_one(bytes, pos);
    }
  }
  *offset++ = bytes.size();
  out.cps.resize(static_cast<std::size_t>(cp - out.cps.data()));
  out.offsets.resize(static_cast<std::size_t>(offset - out.offsets.data()));
  return out;
}

std::u32string decode_utf8(std::string_view bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  std::size_t pos = 0;
  while (pos < bytes.size()) out.push_back(decode_one(bytes, pos));
  return out;
}

std::string encode_utf8(std::u32string_view cps) {
  std::string out;
  out.reserve(cps.size() * 2);
  for (char32_t cp : cps) append_utf8(out, cp);
  return out;
}

std::size_t count_code_points(std::string_view bytes) noexcept {
  std::size_t n = 0;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const auto b = static_cast<unsigned char>(bytes[pos]);
    // ASCII and well-formed two-byte letters in line; the decoder decides everything else.
    if (b < 0x80) {
      ++pos;
    } else if (b >= 0xC2 && b < 0xE0 && pos + 1 < bytes.size() &&
               is_continuation(static_cast<unsigned char>(bytes[pos + 1]))) {
      pos += 2;
    } else {
      decode_one(bytes, pos);
    }
    ++n;
  }
  return n;
}

std::string line_and_column(std::string_view text, std::size_t offset) {
  if (offset > text.size()) offset = text.size();
  std::size_t line = 1;
  std::size_t column = 1;
  for (std::size_t i = 0; i < offset; ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b == '\n') {
      ++line;
      column = 1;
    } else if ((b & 0xC0) != 0x80) {
      ++column;
    }
  }
  return "line " + std::to_string(line) + " column " + std::to_string(column);
}

}  // namespace kelvora
