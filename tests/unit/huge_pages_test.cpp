#include "relation/huge_pages.h"

#include "relation/growing_array.h"

#include <gtest/gtest.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace natjoin {
namespace {

// Arrays below and above the sizes that take pages ahead and ask for huge
// pages hold what is written; a large one starts on a huge page where the
// system is asked.
TEST(HugePages, ArraysOfEitherSizeHoldTheirValues) {
  for (const std::size_t n : {std::size_t{1000}, kPageAheadFrom / sizeof(uint64_t) + 5,
                              kHugeFrom / sizeof(uint64_t) + 3}) {
    std::vector<uint64_t, HugePages<uint64_t>> a(n, 0);
    for (std::size_t i = 0; i < n; i += 4093)
      a[i] = i;
    for (std::size_t i = 0; i < n; i += 4093)
      ASSERT_EQ(a[i], i);
    a.clear();
    a.shrink_to_fit();  // the large array goes back as it came
  }
#if defined(NATJOIN_HUGE_TABLES)
  std::vector<uint64_t, HugePages<uint64_t>> large(kHugeFrom / sizeof(uint64_t));
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(large.data()) % (std::uintptr_t{1} << 21), 0u);
#endif
}

// Text that grows past the size that asks for huge pages, and on past the
// room it had when it asked, keeps every byte: the request must leave the
// array whole and movable by the next realloc.
TEST(HugePages, GrowingTextKeepsItsBytesPastTheRequest) {
  GrowingArray<char> text;
  std::vector<char> piece(std::size_t{1} << 20);
  std::size_t pieces = 0;
  std::size_t advisedRoom = 0;
  while (advisedRoom == 0 || text.size() <= advisedRoom) {
    std::fill(piece.begin(), piece.end(), static_cast<char>('a' + pieces % 26));
    text.append(piece.data(), piece.size());
    ++pieces;
    if (advisedRoom == 0 && text.capacity() >= kHugeTextFrom) advisedRoom = text.capacity();
  }
  for (std::size_t k = 0; k < pieces; ++k) {
    ASSERT_EQ(text[k * piece.size()], static_cast<char>('a' + k % 26)) << k;
    ASSERT_EQ(text[(k + 1) * piece.size() - 1], static_cast<char>('a' + k % 26)) << k;
  }
}

#if defined(NATJOIN_HUGE_TEXT) && defined(__GLIBC__)
// The end of the mapping that holds `p`, from the system's list of them.
std::uintptr_t mappingEnd(const void* p) {
  std::ifstream maps("/proc/self/maps");
  const auto at = reinterpret_cast<std::uintptr_t>(p);
  for (std::string line; std::getline(maps, line);) {
    std::uintptr_t begin = 0, end = 0;
    if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR, &begin, &end) == 2 && begin <= at &&
        at < end)
      return end;
  }
  return 0;
}

// Text whose room ends a few bytes short of a page asks for huge pages on
// its whole mapping, not on all but its last page: a mapping split in two
// is copied whole by the next realloc instead of moved.
TEST(HugePages, TextAsksForHugePagesOnItsWholeMapping) {
  GrowingArray<char> text;
  text.reserve(kHugeTextFrom + 4096 - 16);  // the room and malloc's 16 bytes end on a page
  const auto usableEnd =
      reinterpret_cast<std::uintptr_t>(text.data()) + malloc_usable_size(text.data());
  EXPECT_GE(mappingEnd(text.data()), usableEnd);
}
#endif

}  // namespace
}  // namespace natjoin
