/*
 * Checks the product of two relations and the removal of one column or row. Each operation returns
 * a new relation, and the two constants serve several tests, so some checks look at the inputs
 * again afterwards. Much of the rest concerns relations with no rows or no columns, where the row
 * count can't be told from the cells.
 */
#include "relation/operations.h"

#include <gtest/gtest.h>

#include "relation_helpers.h"
#include "support/literal_text.h"

namespace natjoin {
namespace {

const Tabla kLeft = makeTabla("L", {{"a", "int"}}, {{"x"}, {"y"}});
const Tabla kRight =
    makeTabla("R", {{"a", "int"}, {"c", "char5"}}, {{"1", "p"}, {"2", "q"}, {"3", "r"}});

TEST(DoDirekt, ProductOrderAndAllColumns) {
  const Tabla p = doDirekt(kLeft, kRight);
  EXPECT_EQ(p.name, "retVal");
  EXPECT_EQ(columnsOf(p), (std::vector<ColumnName>{{"a", "int"}, {"a", "int"}, {"c", "char5"}}));
  // The left row varies slowest: left row l with right row k lands at l * 3 + k, so y with 2, q is
  // row 1 * 3 + 1 = 4, counted from 0.
  EXPECT_EQ(rowsOf(p), (Rows{{"x", "1", "p"},
                             {"x", "2", "q"},
                             {"x", "3", "r"},
                             {"y", "1", "p"},
                             {"y", "2", "q"},
                             {"y", "3", "r"}}));
  EXPECT_EQ(rowsOf(kLeft), (Rows{{"x"}, {"y"}}));  // inputs untouched
}

TEST(DoDirekt, EmptySidesAndSidesWithoutColumns) {
  const Tabla none = makeTabla("E", {{"e", ""}}, {});
  // 2 * 0 rows, yet the columns of both sides remain, 1 + 1.
  const Tabla p = doDirekt(kLeft, none);
  EXPECT_EQ(p.rowNumber, 0);
  EXPECT_EQ(p.colNumber, 2);

  const Tabla bare = makeTabla("B", {}, {{}, {}});  // no columns, two rows
  EXPECT_EQ(rowsOf(doDirekt(kLeft, bare)), (Rows{{"x"}, {"x"}, {"y"}, {"y"}}));
  EXPECT_EQ(rowsOf(doDirekt(bare, kLeft)), (Rows{{"x"}, {"y"}, {"x"}, {"y"}}));
  EXPECT_EQ(doDirekt(Tabla(), kLeft).rowNumber, 0);
}

TEST(DelCol, FirstLastAndOnly) {
  EXPECT_EQ(rowsOf(delCol(kRight, 0)), (Rows{{"p"}, {"q"}, {"r"}}));
  EXPECT_EQ(rowsOf(delCol(kRight, 1)), (Rows{{"1"}, {"2"}, {"3"}}));
  // Removing the only column keeps both rows, now without cells.
  const Tabla bare = delCol(kLeft, 0);
  EXPECT_EQ(bare.name, "");
  EXPECT_EQ(bare.colNumber, 0);
  EXPECT_EQ(rowsOf(bare), (Rows{{}, {}}));
  EXPECT_EQ(kRight.colNumber, 2);
}

TEST(DelRow, FirstLastAndOnly) {
  EXPECT_EQ(rowsOf(delRow(kRight, 0)), (Rows{{"2", "q"}, {"3", "r"}}));
  EXPECT_EQ(rowsOf(delRow(kRight, 2)), (Rows{{"1", "p"}, {"2", "q"}}));
  const Tabla one = makeTabla("O", {{"a", "int"}}, {{"1"}});
  const Tabla none = delRow(one, 0);
  EXPECT_EQ(none.rowNumber, 0);
  EXPECT_EQ(columnsOf(none), columnsOf(one));
  EXPECT_EQ(rowsOf(kRight).size(), 3u);
}

}  // namespace
}  // namespace natjoin
