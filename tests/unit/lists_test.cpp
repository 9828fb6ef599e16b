/*
 * Pins down how comma-ended text is counted and cut into values. Counting goes by commas alone, so
 * a last value without its comma is left out. Both ways of cutting return exactly the number of
 * values asked for, padded with empty strings. Cutting a row also skips n * r commas first,
 * wherever the source lines ended, and drops blanks that the plain cut keeps.
 */
#include "text/lists.h"
#include "support/literal_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace natjoin {
namespace {

using Strings = std::vector<std::string>;

TEST(CountElements, CountsEveryComma) {
  EXPECT_EQ(countElements("a,b,c,"), 3);
  EXPECT_EQ(countElements("a,b"), 1);
  EXPECT_EQ(countElements(""), 0);
  EXPECT_EQ(countElements(",,"), 2);
}

TEST(FillTomb, Table) {
  struct Case {
    std::string text;
    int32_t n;
    Strings expected;
  };
  const Case cases[] = {
      {"R1,R2,R3,", 3, {"R1", "R2", "R3"}},
      {"R1,R2,R3,", 2, {"R1", "R2"}},
      {"R1,R2,", 4, {"R1", "R2", "", ""}},
      {"a,,b,", 3, {"a", "", "b"}},
      {" a,b,", 2, {" a", "b"}},
      {"", 2, {"", ""}},
      {"R1,", 0, {}},
      {"R1,", -1, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fillTomb(c.text, c.n), c.expected) << c.text << ' ' << c.n;
}

TEST(FillMatrix, RowsAreCutByCountingCommas) {
  struct Case {
    std::string data;
    int32_t n, r;
    Strings expected;
  };
  // A blank is dropped and the byte after it kept unexamined: in "1,  x y," the first blank goes,
  // the second stays, the one before y goes, giving " xy".
  const Case cases[] = {
      {"1,x,2,y,3,z,", 2, 0, {"1", "x"}},
      {"1,x,2,y,3,z,", 2, 1, {"2", "y"}},
      {"1,x,2,y,3,z,", 2, 2, {"3", "z"}},
      {"1,x,2,y,3,z,", 2, 3, {"", ""}},
      {"1, x,2, y,3,", 2, 1, {"2", "y"}},
      {"1,  x y,", 2, 0, {"1", " xy"}},
      {"1,\tx,(2),y,", 2, 0, {"1", "\tx"}},
      {"1,\tx,(2),y,", 2, 1, {"(2)", "y"}},
      {"1,x,2", 2, 1, {"", ""}},
      // A line with one value too many shifts every later row.
      {"1,x,9,2,y,", 2, 0, {"1", "x"}},
      {"1,x,9,2,y,", 2, 1, {"9", "2"}},
      {"1,x,9,2,y,", 2, 2, {"y", ""}},
      {"1,x,", 0, 0, {}},
      {"1,x,", 2, 2000000000, {"", ""}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fillMatrix(c.data, c.n, c.r), c.expected) << c.data << ' ' << c.n << ' ' << c.r;
  }
}

}  // namespace
}  // namespace natjoin
