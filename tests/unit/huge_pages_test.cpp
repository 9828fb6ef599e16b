#include "relation/huge_pages.h"

#include "relation/growing_array.h"

#include <gtest/gtest.h>
#if defined(__linux__)
#include <sys/mman.h>
#endif

#include <cerrno>
#include <cstdint>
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
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(large.data()) % kHugePage, 0u);
#endif
}

// Text that grows past the size that takes huge pages, and on past the
// room it had then, keeps every byte.
TEST(HugePages, GrowingTextKeepsItsBytesPastItsFirstHugeRoom) {
  GrowingArray<char> text;
  std::vector<char> piece(std::size_t{1} << 20);
  std::size_t pieces = 0;
  std::size_t hugeRoom = 0;
  while (hugeRoom == 0 || text.size() <= hugeRoom) {
    std::fill(piece.begin(), piece.end(), static_cast<char>('a' + pieces % 26));
    text.append(piece.data(), piece.size());
    ++pieces;
    if (hugeRoom == 0 && text.capacity() >= kHugeTextFrom) hugeRoom = text.capacity();
  }
  for (std::size_t k = 0; k < pieces; ++k) {
    ASSERT_EQ(text[k * piece.size()], static_cast<char>('a' + k % 26)) << k;
    ASSERT_EQ(text[(k + 1) * piece.size() - 1], static_cast<char>('a' + k % 26)) << k;
  }
}

#if defined(NATJOIN_HUGE_TEXT) && defined(MAP_FIXED_NOREPLACE)
bool onHugePage(const void* p) {
  return reinterpret_cast<std::uintptr_t>(p) % kHugePage == 0;
}

// Text in a room of huge pages starts on a huge-page boundary however it
// grows: in place, or moved where a mapping right after its room blocks
// that. It keeps every byte, and shrunk below the size it goes back to
// plain memory, its bytes with it.
TEST(HugePages, TextStaysOnHugePagesAsItGrowsAndMoves) {
  GrowingArray<char> text;
  const std::string piece = "0123456789abcdef";
  while (text.capacity() < kHugeTextFrom)
    text.append(piece.data(), piece.size());
  ASSERT_TRUE(onHugePage(text.data()));
  char* after = text.data() + wholeHugePages(text.capacity());
  void* blocker =
      mmap(after, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  // An older system takes the address as a hint only, and places it elsewhere.
  const bool blocked = blocker == after || (blocker == MAP_FAILED && errno == EEXIST);
  if (blocker != MAP_FAILED && blocker != after) munmap(blocker, 4096);
  const char* first = text.data();
  while (text.capacity() < 4 * kHugeTextFrom) {
    text.append(piece.data(), piece.size());
    ASSERT_TRUE(onHugePage(text.data()));
  }
  if (blocked) {
    EXPECT_NE(text.data(), first);
  }
  for (std::size_t i = 0; i < text.size(); i += 4099)
    ASSERT_EQ(text[i], piece[i % piece.size()]) << i;
  text.resize(1000);
  text.shrink_to_fit();
  std::string expected;
  while (expected.size() < 1000)
    expected += piece;
  expected.resize(1000);
  EXPECT_EQ(std::string(text.data(), text.size()), expected);
  if (blocker == after) munmap(blocker, 4096);
}
#endif

}  // namespace
}  // namespace natjoin
