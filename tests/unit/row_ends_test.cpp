#include "relation/row_ends.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace natjoin {
namespace {

constexpr uint64_t k4GB = uint64_t{1} << 32;

// Ends as large as a 40-bit row start reaches, passing multiples of 4 GB one
// at a time and several at once (a row longer than 8 GB), read back as
// pushed; a lookup finds the first row ending at or after an offset.
TEST(RowEnds, EndsBeyondFourGigabytesReadBackAsPushed) {
  if (sizeof(std::size_t) < 8) GTEST_SKIP() << "offsets of 32 bits";
  const std::vector<uint64_t> pushed = {
      0, 7, k4GB - 1, k4GB, k4GB + 5, 3 * k4GB + 1, 3 * k4GB + 1, (uint64_t{1} << 40) - 1};
  RowEnds ends;
  for (uint64_t end : pushed)
    ends.push_back(static_cast<std::size_t>(end));
  ASSERT_EQ(ends.size(), pushed.size());
  for (std::size_t r = 0; r < pushed.size(); ++r)
    EXPECT_EQ(ends[r], pushed[r]) << "row " << r;
  EXPECT_EQ(ends.lowerBound(0), 0u);
  EXPECT_EQ(ends.lowerBound(8), 2u);
  EXPECT_EQ(ends.lowerBound(static_cast<std::size_t>(k4GB + 1)), 4u);
  EXPECT_EQ(ends.lowerBound(static_cast<std::size_t>(3 * k4GB + 1)), 5u);
  EXPECT_EQ(ends.lowerBound(static_cast<std::size_t>(uint64_t{1} << 40)), pushed.size());

  // Rows cut off take their passes of 4 GB with them.
  ends.truncate(4);
  ends.push_back(static_cast<std::size_t>(k4GB + 9));
  EXPECT_EQ(ends[3], k4GB);
  EXPECT_EQ(ends[4], k4GB + 9);
  ends.truncate(3);
  ends.push_back(static_cast<std::size_t>(2 * k4GB));
  EXPECT_EQ(ends[2], k4GB - 1);
  EXPECT_EQ(ends[3], 2 * k4GB);
}

// Below 4 GB, which is every input that fits a 32-bit build, each end takes
// four bytes.
TEST(RowEnds, SmallEndsTakeFourBytesEach) {
  RowEnds ends;
  ends.assign(1000, 5);
  EXPECT_EQ(ends.size(), 1000u);
  EXPECT_EQ(ends[999], 5u);
  EXPECT_EQ(ends.bytes(), 1000u * 4);
}

}  // namespace
}  // namespace natjoin
