// Finding the comma that ends a cell, eight bytes at a time.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace natjoin {

// The first ',' in [p, end), or end. Cells are short, so a library call
// per cell costs more than it saves; a word at a time finds the comma of
// a cell of up to 7 bytes in one step instead of one per byte.
inline const char* findComma(const char* p, const char* end) {
#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHighs = 0x8080808080808080ull;
  for (; end - p >= 8; p += 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    const uint64_t x = word ^ (kOnes * ',');
    // The lowest set high bit marks the first zero byte of x exactly: a
    // borrow can only mark bytes above it.
    const uint64_t zero = (x - kOnes) & ~x & kHighs;
    if (zero != 0) return p + (__builtin_ctzll(zero) >> 3);
  }
#endif
  return std::find(p, end, ',');
}

}  // namespace natjoin
