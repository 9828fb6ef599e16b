/*
 * Checks what relations share when they are copied: the column and cell arrays are held in common,
 * while the name and the counts belong to each copy. Code may therefore rename or shorten a copy
 * without touching its source.
 */
#include "relation/tabla.h"

#include <gtest/gtest.h>

#include "relation/globals.h"
#include "relation_helpers.h"
#include "support/literal_text.h"

namespace natjoin {
namespace {

TEST(Tabla, DefaultStateHasNothing) {
  const Tabla t;
  const Tabla copy = t;
  for (const Tabla* x : {&t, &copy}) {
    EXPECT_EQ(x->name, "");
    EXPECT_EQ(x->colNumber, 0);
    EXPECT_EQ(x->rowNumber, 0);
    EXPECT_EQ(x->columns, nullptr);
    EXPECT_EQ(x->matrix, nullptr);
  }
  // The global must still be in its default state here, so a test that fills it has to reset it.
  EXPECT_EQ(result.name, "");
  EXPECT_EQ(result.rowNumber, 0);
}

TEST(Tabla, CopiesShareArraysButNotNameOrCounts) {
  Tabla a = makeTabla("R", {{"a", "int"}}, {{"1"}, {"2"}});
  Tabla b = a;
  EXPECT_EQ(b.columns, a.columns);
  EXPECT_EQ(b.matrix, a.matrix);
  b.name = "S";
  b.rowNumber = 1;
  EXPECT_EQ(a.name, "R");
  EXPECT_EQ(a.rowNumber, 2);
}

TEST(Tabla, AssignmentLeavesOtherHoldersOfTheArraysIntact) {
  Tabla a = makeTabla("R", {{"a", "int"}}, {{"1"}, {"2"}});
  Tabla b = a;
  a = makeTabla("T", {{"x", "char5"}}, {{"z"}});
  EXPECT_EQ(rowsOf(b), (Rows{{"1"}, {"2"}}));
  a = a;  // self-assignment keeps everything
  EXPECT_EQ(rowsOf(a), (Rows{{"z"}}));
  { const Tabla copy = b; }
  // The copy that just went out of scope must not take the shared arrays with it.
  EXPECT_EQ(rowsOf(b), (Rows{{"1"}, {"2"}}));
}

TEST(Tabla, ColumnNameAssignmentCopiesBothTexts) {
  ColumnName source{"a", "int"};
  ColumnName target;
  target = source;
  source.type = "char5";
  EXPECT_EQ(target.type, "int");
}

// Each cell ends with a comma, so "1,,x," holds three cells and the middle one is empty.
TEST(PopCell, TakesCellsInOrderIncludingEmptyOnes) {
  std::string_view rest = "1,,x,";
  EXPECT_EQ(popCell(rest), "1");
  EXPECT_EQ(popCell(rest), "");
  EXPECT_EQ(popCell(rest), "x");
  EXPECT_TRUE(rest.empty());
}

}  // namespace
}  // namespace natjoin
