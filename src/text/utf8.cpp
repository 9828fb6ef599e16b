/*
 * Checks bytes against the rules of UTF-8, one character at a time through utf8Length, whose 0
 * means malformed. The loops built on it must stop at that 0, or they would never advance.
 * isAsciiText needs no decoding and tests eight bytes at once.
 */
#include "text/utf8.h"

#include <cstdint>
#include <cstring>

namespace natjoin {

std::size_t utf8Length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char c = byte(at);
  if (c < 0x80) return 1;
  std::size_t length;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  // 0xC0 and 0xC1 are left out because they could only begin overlong forms.
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    // The narrowed ranges shut out overlong forms (E0, F0), surrogates (ED) and values above
    // U+10FFFF (F4).
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // Must come before the reads below, which would otherwise run past the end; `at` has to lie
  // inside the text.
  if (text.size() - at < length) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = at + 2; i < at + length; ++i)
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  return length;
}

// Control bytes count as not ASCII here, a tab included, while 0x7F passes.
bool isAsciiText(std::string_view text) {
  constexpr uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    // A byte at or beyond 0x80, or one below 0x20 (that borrows in the
    // subtraction), sets its high bit here.
    if (((word | ((word - 0x20 * kOnes) & ~word)) & kHighs) != 0) return false;
  }
  for (; i < text.size(); ++i)
    if (static_cast<unsigned char>(text[i]) < 0x20 || static_cast<unsigned char>(text[i]) >= 0x80)
      return false;
  return true;
}

bool isUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = utf8Length(text, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

bool holdsWideUtf8(std::string_view text) {
  bool wide = false;
  for (std::size_t i = 0; i < text.size();) {
    // No early return on the first wide character: "\xC3\xA9\xFF" sets `wide`, yet the malformed
    // last byte makes the answer false.
    const std::size_t n = utf8Length(text, i);
    if (n == 0) return false;
    wide = wide || n > 1;
    i += n;
  }
  return wide;
}

}  // namespace natjoin
