// Reading a short cell in a few word loads that touch none of the bytes
// after it. A looked-up row is fetched from memory only as far as its own
// bytes go: a comparison that read 32 bytes at once, as the C library's does,
// waited for the next cache line whenever the row ended near a line's end.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace natjoin {

// The `n` (< 8) bytes at `p` as one word, in at most three loads instead of
// a step per byte: two overlapping loads of four bytes, or the first,
// middle and last byte, which are all the bytes of 1 to 3. Equal bytes give
// equal words; for one `n`, different bytes give different words.
inline uint64_t tailWord(const char* p, std::size_t n) {
#if defined(NATJOIN_NO_WORD_LOADS)
  uint64_t word = 0;
  for (std::size_t i = 0; i < n; ++i)
    word = word << 8 | static_cast<unsigned char>(p[i]);
  return word;
#endif
  if (n >= 4) {
    uint32_t first, last;
    std::memcpy(&first, p, 4);
    std::memcpy(&last, p + n - 4, 4);
    return uint64_t{first} << 32 | last;
  }
  if (n == 0) return 0;
  const auto byte = [&](std::size_t i) { return uint64_t{static_cast<unsigned char>(p[i])}; };
  return byte(0) << 16 | byte(n / 2) << 8 | byte(n - 1);
}

// Whether two cells hold the same bytes; a cell of up to 16 bytes is read
// by two loads that stay inside it.
inline bool sameCell(std::string_view a, std::string_view b) {
  const std::size_t n = a.size();
  if (n != b.size()) return false;
#if defined(NATJOIN_NO_WORD_LOADS)
  return std::memcmp(a.data(), b.data(), n) == 0;
#endif
  if (n < 8) return tailWord(a.data(), n) == tailWord(b.data(), n);
  if (n > 16) return std::memcmp(a.data(), b.data(), n) == 0;
  uint64_t a0, a1, b0, b1;
  std::memcpy(&a0, a.data(), 8);
  std::memcpy(&a1, a.data() + n - 8, 8);
  std::memcpy(&b0, b.data(), 8);
  std::memcpy(&b1, b.data() + n - 8, 8);
  return ((a0 ^ b0) | (a1 ^ b1)) == 0;
}

}  // namespace natjoin
