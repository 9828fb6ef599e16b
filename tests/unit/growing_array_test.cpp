/*
 * Appends pieces of 1 MiB, each filled with one letter, up to 8 MiB, then checks the bytes at the
 * piece borders.
 */
#include "relation/growing_array.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace natjoin {
namespace {

// Text that grows by realloc, to megabytes, keeps every byte.
TEST(GrowingArray, GrowingTextKeepsItsBytes) {
  GrowingArray<char> text;
  std::vector<char> piece(std::size_t{1} << 20);
  std::size_t pieces = 0;
  while (text.size() < (std::size_t{8} << 20)) {
    std::fill(piece.begin(), piece.end(), static_cast<char>('a' + pieces % 26));
    text.append(piece.data(), piece.size());
    ++pieces;
  }
  // Neighbouring pieces differ in letter ('a' to 'h' for eight), so a piece lost or shifted shows
  // at its ends.
  for (std::size_t k = 0; k < pieces; ++k) {
    ASSERT_EQ(text[k * piece.size()], static_cast<char>('a' + k % 26)) << k;
    ASSERT_EQ(text[(k + 1) * piece.size() - 1], static_cast<char>('a' + k % 26)) << k;
  }
}

}  // namespace
}  // namespace natjoin
