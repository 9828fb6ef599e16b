#include "driver/read/reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <vector>

#include "driver/memory.h"
#include "relation/globals.h"
#include "relation/join/join.h"
#include "relation/matrix_builder.h"
#include "relation_helpers.h"
#include "support/failing_stream.h"
#include "support/index_join.h"
#include "support/literal_text.h"

namespace natjoin {
namespace {

ReadStatus readFrom(std::istream& in, std::string& copy) {
  relNumber = 0;
  tablak.clear();
  std::ostringstream out;
  LineWriter w = openWriter(out);
  Diagnostics diagnostics;
  const ReadStatus status = readInput(in, w, diagnostics);
  flushWriter(w);
  copy = out.str();
  return status;
}

TEST(ReadInput, WorkedExampleFillsTheRecordsInJoinLineOrder) {
  const std::string text =
      "join(R, S)\nR(a char(10), b int)\nx, 1\ny, 2\n\nS(d char(5), b int)\np, 1\nq, 2\nr, 3\n\n";
  std::istringstream in(text);
  std::string copy;
  ASSERT_EQ(readFrom(in, copy), ReadStatus::ok);
  EXPECT_EQ(copy, text);
  ASSERT_EQ(relNumber, 2);
  EXPECT_EQ(tablak[0].name, "R");
  EXPECT_EQ(columnsOf(tablak[0]), (std::vector<ColumnName>{{"a", "char10"}, {"b", "int"}}));
  EXPECT_EQ(rowsOf(tablak[0]), (Rows{{"x", "1"}, {"y", "2"}}));
  EXPECT_EQ(tablak[1].name, "S");
  EXPECT_EQ(columnsOf(tablak[1]), (std::vector<ColumnName>{{"d", "char5"}, {"b", "int"}}));
  EXPECT_EQ(rowsOf(tablak[1]), (Rows{{"p", "1"}, {"q", "2"}, {"r", "3"}}));
}

TEST(ReadInput, UnfilledRelationStaysInTheDefaultState) {
  std::istringstream in("join(R, S)\nR(a int)\n1\n");
  std::string copy;
  ASSERT_EQ(readFrom(in, copy), ReadStatus::ok);
  ASSERT_EQ(relNumber, 2);
  EXPECT_EQ(tablak[1].name, "");
  EXPECT_EQ(tablak[1].colNumber, 0);
  EXPECT_EQ(tablak[1].rowNumber, 0);
}

TEST(ReadInput, DeviceErrorIsNotTakenForTheEndOfTheFile) {
  FailingBuf partly("join(R)\nR(a int)\n1\n");
  std::istream in(&partly);
  std::string copy;
  EXPECT_EQ(readFrom(in, copy), ReadStatus::readError);

  FailingBuf atOnce("");
  std::istream nothing(&atOnce);
  EXPECT_EQ(readFrom(nothing, copy), ReadStatus::unreadable);
  EXPECT_EQ(copy, "");
}

// The copy is every line as read, one carriage return dropped from its end,
// each followed by a line end: lines as written go over in large pieces,
// the others one by one, and a piece never outlives the buffer it points
// into (the reads here refill it many times, with long lines among them).
TEST(ReadInput, CopyHoldsEveryLineAcrossRefillsOfTheBuffer) {
  std::string text = "join(R)\r\n\nR(a char(9), b int)\n",
              expected = "join(R)\n\nR(a char(9), b int)\n";
  for (int row = 0; row < 20000; ++row) {
    const std::string line =
        std::to_string(row) + (row % 997 == 0 ? std::string(9000, 'x') : "") + ", 1";
    const std::string end = row % 7 == 0 ? "\r\n" : row % 11 == 0 ? "\r\r\n" : "\n";
    text += line + end;
    expected += line + (row % 11 == 0 && row % 7 != 0 ? "\r\n" : "\n");
  }
  text += "last, 2";
  expected += "last, 2\n";
  std::istringstream in(text);
  std::string copy;
  ASSERT_EQ(readFrom(in, copy), ReadStatus::ok);
  EXPECT_EQ(copy, expected);
  EXPECT_EQ(tablak[0].rowNumber, 20001);
}

// Lines taken many at a time still count: a warning names the line it is
// about after a thousand lines taken at once, every looked-at line is
// counted, and the rows are those of lines taken one by one.
TEST(ReadInput, WarningsNameTheirLinesAmongLinesTakenAtOnce) {
  const std::set<int> odd = {1500, 3001, 3002, 4999};  // data lines that the checks look at
  std::string text = "join(R)\n\nR(a int, b char(9))\n";
  for (int row = 0; row < 5000; ++row)
    text += std::to_string(row) + (odd.count(row) ? ", x y\n" : ", x\n");
  std::istringstream in(text);
  relNumber = 0;
  tablak.clear();
  std::ostringstream out;
  LineWriter w = openWriter(out);
  Diagnostics diagnostics;
  ASSERT_EQ(readInput(in, w, diagnostics), ReadStatus::ok);
  // The first line is named, and every line counted.
  ASSERT_EQ(diagnostics.shown.size(), 1u);
  EXPECT_EQ(diagnostics.shown[0].line, 1504u);
  EXPECT_EQ(diagnostics.shown[0].text.rfind("blanks are removed from 4 values", 0), 0u)
      << diagnostics.shown[0].text;
  ASSERT_EQ(tablak[0].rowNumber, 5000);
  EXPECT_EQ(rowsOf(tablak[0])[3001], (std::vector<std::string>{"3001", "xy"}));
  EXPECT_EQ(rowsOf(tablak[0])[3003], (std::vector<std::string>{"3003", "x"}));
}

// The reader keeps a block's data within the memory the system says is
// free; a platform the probe does not know would leave only allocation
// failures to stop a huge input.
TEST(AvailableMemory, IsKnownOnThisPlatform) {
  const std::size_t available = availableMemory();
  EXPECT_GT(available, 0u);
  EXPECT_LT(available, SIZE_MAX);
}

}  // namespace
}  // namespace natjoin
