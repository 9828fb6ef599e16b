// The bytes that a slip may show in: a parenthesis (a header taken for a
// row), a double quote, a control byte, or a byte of a character beyond
// ASCII (one that may not be seen). A data line without any of them needs
// no further look, so the cutting of lines into cells notes them as it goes
// (its table of byte classes has a bit for them).
#pragma once

#include <algorithm>
#include <string_view>

namespace natjoin {

constexpr bool isSlipByte(unsigned char c) {
  return c < 0x20 || c >= 0x7f || c == '(' || c == '"';
}

//   holdsSlipBytes("1, x") == false;  holdsSlipBytes("\"x\", 1") == true
inline bool holdsSlipBytes(std::string_view line) {
  return std::any_of(line.begin(), line.end(),
                     [](char c) { return isSlipByte(static_cast<unsigned char>(c)); });
}

}  // namespace natjoin
