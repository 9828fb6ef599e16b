// Whether a data line holds a byte that a slip may show in: a parenthesis
// (a header taken for a row), a double quote, a control byte, or a byte of
// a character beyond ASCII (one that may not be seen). Every data line is
// asked, so the bytes are looked at sixteen at a time, with no branch per
// byte: a byte-by-byte loop cost a tenth of the reading of wide rows.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace natjoin {

namespace slip_bytes_detail {

using Bytes16 = unsigned char __attribute__((vector_size(16)));

// 0xff in each lane whose byte may show a slip, 0 elsewhere.
inline Bytes16 slipLanes(Bytes16 v) {
  return reinterpret_cast<Bytes16>((v < 0x20) | (v >= 0x7f) | (v == '(') | (v == '"'));
}

}  // namespace slip_bytes_detail

// 1 for a byte that may show a slip, for loops that look at each byte
// anyway.
inline constexpr struct SlipByteTable {
  unsigned char byte[256] = {};
  constexpr SlipByteTable() {
    for (int c = 0; c < 256; ++c)
      byte[c] = c < 0x20 || c >= 0x7f || c == '(' || c == '"';
  }
  constexpr unsigned char operator[](unsigned char c) const { return byte[c]; }
} kSlipByte;

//   holdsSlipBytes("1, x") == false;  holdsSlipBytes("\"x\", 1") == true
inline bool holdsSlipBytes(std::string_view line) {
  using slip_bytes_detail::Bytes16;
  Bytes16 found = {};
  std::size_t i = 0;
  for (; i + 16 <= line.size(); i += 16) {
    Bytes16 v;
    std::memcpy(&v, line.data() + i, 16);
    found |= slip_bytes_detail::slipLanes(v);
  }
  if (i < line.size()) {
    Bytes16 v;
    std::memset(&v, 'a', 16);  // a byte that shows no slip
    std::memcpy(&v, line.data() + i, line.size() - i);
    found |= slip_bytes_detail::slipLanes(v);
  }
  uint64_t halves[2];
  std::memcpy(halves, &found, sizeof halves);
  return (halves[0] | halves[1]) != 0;
}

}  // namespace natjoin
