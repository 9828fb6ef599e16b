// The bytes that a slip may show in: a parenthesis (a header taken for a
// row), a double quote, a control byte, or a byte of a character beyond
// ASCII (one that may not be seen). A data line without any of them needs
// no further look, so the cutting of lines into cells notes them as it goes
// (kSlipByte: one load per byte in a loop that looks at each byte anyway).
#pragma once

#include <algorithm>
#include <string_view>

namespace natjoin {

constexpr bool isSlipByte(unsigned char c) {
  return c < 0x20 || c >= 0x7f || c == '(' || c == '"';
}

// isSlipByte for each byte, as 1 or 0, to be or-ed without a branch.
inline constexpr struct SlipByteTable {
  unsigned char byte[256] = {};
  constexpr SlipByteTable() {
    for (int c = 0; c < 256; ++c)
      byte[c] = isSlipByte(static_cast<unsigned char>(c));
  }
  constexpr unsigned char operator[](unsigned char c) const { return byte[c]; }
} kSlipByte;

//   holdsSlipBytes("1, x") == false;  holdsSlipBytes("\"x\", 1") == true
inline bool holdsSlipBytes(std::string_view line) {
  return std::any_of(line.begin(), line.end(),
                     [](char c) { return isSlipByte(static_cast<unsigned char>(c)); });
}

}  // namespace natjoin
