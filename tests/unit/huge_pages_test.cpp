#include "relation/huge_pages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace natjoin {
namespace {

// Arrays below and above the size that asks for huge pages hold what is
// written; a large one starts on a huge page where the system is asked.
TEST(HugePages, ArraysOfEitherSizeHoldTheirValues) {
  for (const std::size_t n : {std::size_t{1000}, kHugeFrom / sizeof(uint64_t) + 3}) {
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

}  // namespace
}  // namespace natjoin
