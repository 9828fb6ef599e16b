// Finding the comma that ends a cell, and the end of a run of cells, eight
// bytes at a time.
#pragma once

#include <algorithm>
#include <cstddef>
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

// Just past the `n`-th ',' in [p, end), or end when there are fewer: the
// end of a run of n comma-terminated cells. A word's commas are counted at
// once, so a row of many short cells costs a step per eight bytes.
inline const char* skipCells(const char* p, const char* end, std::size_t n) {
#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kLows = 0x7f7f7f7f7f7f7f7full;
  for (; n > 0 && end - p >= 8; p += 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    const uint64_t x = word ^ (kOnes * ',');
    // The high bit of every zero byte of x, and of no other byte.
    uint64_t commas = ~(((x & kLows) + kLows) | x | kLows);
    // Each byte's count moved to its lowest bit, summed into the top byte.
    const auto count = static_cast<std::size_t>(((commas >> 7) * kOnes) >> 56);
    if (count < n) {
      n -= count;
      continue;
    }
    for (; n > 1; --n)
      commas &= commas - 1;
    return p + (__builtin_ctzll(commas) >> 3) + 1;
  }
#endif
  for (; n > 0; --n) {
    p = std::find(p, end, ',');
    if (p == end) return end;
    ++p;
  }
  return p;
}

}  // namespace natjoin
