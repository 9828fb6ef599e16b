#include "relation/page_ahead.h"

#include "relation/growing_array.h"

#include <gtest/gtest.h>

#include <string>

namespace natjoin {
namespace {

// Text written line by line, each line's pages asked for ahead as the
// reading does, keeps every byte across the moves of realloc: taking pages
// writes nothing, and never reaches past the array's room. Giving back the
// pages past the values, as a finished block does, keeps them too, and the
// array still grows.
TEST(PageAhead, TextWrittenAfterItsPagesWereTakenKeepsEveryByte) {
  GrowingArray<char> text;
  std::size_t lines = 0;
  while (text.size() < 4 * kPageAheadFrom) {
    const std::string line = std::to_string(lines++) + ", x,";
    if (text.capacity() - text.size() < line.size())
      text.reserve(2 * text.capacity() + line.size());
    text.readyToWrite(text.size() + line.size() + 16);
    text.append(line.data(), line.size());
  }
  std::string expected;
  for (std::size_t k = 0; k < lines; ++k)
    expected += std::to_string(k) + ", x,";
  EXPECT_EQ(viewOf(text), expected);
  text.givePagesAhead();
  EXPECT_EQ(viewOf(text), expected);
  const std::string more(text.capacity() - text.size() + 1, 'm');
  text.append(more.data(), more.size());
  EXPECT_EQ(viewOf(text), expected + more);
}

}  // namespace
}  // namespace natjoin
