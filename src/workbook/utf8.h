// UTF-8 decoding shared by the workbook reader and writer.
#pragma once

#include <cstddef>
#include <string_view>

namespace lx {

// Decodes the character starting at s[i]. Invalid input (a stray or truncated
// sequence, an overlong form, a surrogate, beyond U+10FFFF) answers false with
// width 1, so callers step over one byte.
inline bool decodeUTF8(std::string_view s, size_t i, char32_t& cp, size_t& width) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const unsigned char c0 = b(0);
  width = 1;
  if (c0 < 0x80) {
    cp = c0;
    return true;
  }
  size_t n;
  char32_t min;
  if (c0 >= 0xC2 && c0 <= 0xDF) {
    n = 2, cp = c0 & 0x1F, min = 0x80;
  } else if (c0 >= 0xE0 && c0 <= 0xEF) {
    n = 3, cp = c0 & 0x0F, min = 0x800;
  } else if (c0 >= 0xF0 && c0 <= 0xF4) {
    n = 4, cp = c0 & 0x07, min = 0x10000;
  } else {
    return false;
  }
  if (i + n > s.size()) return false;
  for (size_t k = 1; k < n; ++k) {
    if ((b(k) & 0xC0) != 0x80) return false;
    cp = (cp << 6) | (b(k) & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  width = n;
  return true;
}

}  // namespace lx
