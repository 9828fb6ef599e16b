#include "relation/row_marks.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "relation/matrix_builder.h"
#include "relation_helpers.h"
#include "text/find_comma.h"

namespace natjoin {
namespace {

// The end of n cells, counted a word at a time: commas at each byte of a
// word, runs longer than a word, bytes that differ from ',' only in the top
// bit, and too few commas.
TEST(SkipCells, EndsPastTheNthComma) {
  const struct {
    std::string text;
    std::size_t n;
    std::size_t end;
  } cases[] = {
      {"a,b,", 0, 0},
      {"a,b,", 1, 2},
      {"a,b,", 2, 4},
      {",,,,,,,,,,", 8, 8},
      {",,,,,,,,,,", 9, 9},
      {"1234567,", 1, 8},
      {"12345678,", 1, 9},
      {"\xac\xac\xac\xac\xac\xac\xac\xac,x,", 2, 11},
      {"abcdefghijklmnopq,r,", 2, 20},
      {"a,b", 2, 3},
      {"", 1, 0},
  };
  for (const auto& c : cases) {
    const char* begin = c.text.data();
    EXPECT_EQ(skipCells(begin, begin + c.text.size(), c.n) - begin, static_cast<long>(c.end))
        << '"' << c.text << "\" n=" << c.n;
  }
}

// A relation of many rows of cells of every length from 0 to 20 bytes: a
// row found by its number (from the mark before it) and read by a cursor
// from any row on agrees with the rows as they were appended.
TEST(RowMarks, RowsByNumberAndByCursorAreTheRowsAppended) {
  std::mt19937 rng(3);
  for (int32_t n : {1, 2, 5}) {
    Matrix m;
    Rows appended;
    for (int r = 0; r < 200; ++r) {
      appended.emplace_back();
      for (int32_t c = 0; c < n; ++c)
        appended.back().push_back(std::string(rng() % 21, static_cast<char>('a' + rng() % 26)));
      appendRow(m, Cells(appended.back().begin(), appended.back().end()));
    }
    const Tabla t =
        makeRelation("R", std::vector<ColumnName>(static_cast<std::size_t>(n)), std::move(m));
    ASSERT_EQ(rowsOf(t), appended) << "n=" << n;
    for (int32_t from : {0, 31, 32, 33, 150}) {
      Cells cells;
      for (RowCursor row(t, from); row.number() < t.rowNumber; row.next()) {
        ASSERT_EQ(row.start(), rowStart(t, row.number()));
        splitInto(row.row(), cells);
        ASSERT_EQ(Rows{std::vector<std::string>(cells.begin(), cells.end())},
                  Rows{appended[static_cast<std::size_t>(row.number())]});
      }
    }
  }
}

// Rows without cells all start at 0 and are named by their number.
TEST(RowMarks, RowsWithoutCellsAreNamedByNumber) {
  MatrixBuilder b = startMatrix(0, SIZE_MAX);
  ASSERT_TRUE(finishMatrix(b, 70));
  const Tabla t = makeRelation("R", {}, std::move(b.matrix));
  ASSERT_EQ(t.rowNumber, 70);
  RowCursor row(t, 40);
  EXPECT_EQ(row.name(), 40u);
  EXPECT_EQ(row.row(), "");
  EXPECT_EQ(rowStart(t, 69), 0u);
}

}  // namespace
}  // namespace natjoin
