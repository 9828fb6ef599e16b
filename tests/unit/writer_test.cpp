/*
 * Checks the text a join's result is printed as, byte for byte: the header with its column types,
 * the rows, and the empty line that closes the section. The join tests go through one helper that
 * passes relations in by globals and returns the printed text, while the others call the type
 * printer and the line writer directly.
 */
#include "driver/write/writer.h"

#include <gtest/gtest.h>

#include <sstream>

#include "relation/globals.h"
#include "relation/join/join.h"
#include "support/literal_text.h"

namespace natjoin {
namespace {

TEST(PrintedType, ParenthesesGoBackAroundTheLength) {
  EXPECT_EQ(printedType("char10"), "char(10)");
  EXPECT_EQ(printedType("char5"), "char(5)");
  EXPECT_EQ(printedType("char"), "char()");
  EXPECT_EQ(printedType("int"), "int");
  EXPECT_EQ(printedType(""), "");
  // The split is at the first "char": what precedes it is dropped, and all that follows, a second
  // "char" included, lands inside the parentheses.
  EXPECT_EQ(printedType("xchar7char"), "char(7char)");
}

// The result section of the join of `relations`.
std::string written(std::vector<Tabla> relations) {
  relNumber = static_cast<int32_t>(relations.size());
  tablak = std::move(relations);
  std::unique_ptr<PreparedJoin> join;
  Pool pool(1);
  // execJoin is handed no relations, so the globals must be set before it. EXPECT, since ASSERT
  // cannot return from a function with a value.
  EXPECT_EQ(execJoin(join, pool), JoinStatus::ok);
  std::ostringstream out;
  LineWriter w = openWriter(out);
  writeResult(w, join.get(), pool);
  flushWriter(w);
  // Reset only after the flush, so that no call leaves relations or a result to the next.
  relNumber = 0;
  tablak.clear();
  result = Tabla();
  return out.str();
}

TEST(WriteResult, SchemaRowsAndTheEmptyLastLine) {
  EXPECT_EQ(written({makeTabla("R", {{"a", "char10"}, {"b", "int"}, {"e", ""}}, {{"x", "", "1"}})}),
            "result( a char(10), b int, e )\nx, , 1\n\n");
  EXPECT_EQ(written({makeTabla("R", {{"a", "int"}}, {})}), "result( a int)\n\n");
  // Two rows without cells print two empty lines, and the closing one makes three.
  EXPECT_EQ(written({makeTabla("R", {}, {{}, {}})}), "result( )\n\n\n\n");
  EXPECT_EQ(written({}), "( )\n\n");
}

// Cells reach a line from every relation, the partial row's once for all
// rows that complete it; relations that add no cell add no separator.
TEST(WriteResult, CellsOfEveryRelationJoinedByCommaAndBlank) {
  const ColumnName a{"a", "int"}, b{"b", "int"}, c{"c", "int"};
  EXPECT_EQ(written({makeTabla("R", {a, b}, {{"1", ""}, {"2", "y"}}), makeTabla("S", {}, {{}}),
                     makeTabla("T", {c, a}, {{"p", "1"}, {"q", "2"}, {"", "2"}})}),
            "result( a int, b int, c int)\n1, , p\n2, y, q\n2, y, \n\n");
  EXPECT_EQ(written({makeTabla("R", {a}, {{"1"}}), makeTabla("S", {a}, {{"1"}})}),
            "result( a int)\n1\n\n");
}

// A row longer than the output buffer passes through in pieces, whole.
TEST(WriteResult, RowLongerThanTheBuffer) {
  const std::string cell(3 * kWriterCapacity, 'x');
  EXPECT_EQ(written({makeTabla("R", {{"a", "int"}}, {{"1"}}),
                     makeTabla("S", {{"b", "int"}, {"c", "int"}}, {{cell, "2"}})}),
            "result( a int, b int, c int)\n1, " + cell + ", 2\n\n");
}

TEST(LineWriter, FlushHandsOnlyWholeLinesToTheStream) {
  std::ostringstream out;
  LineWriter w = openWriter(out);
  writeLine(w, "one");
  append(w, "half of a line");
  flushWriter(w);
  EXPECT_EQ(out.str(), "one\n");
  // The half line stayed in the writer through the flush; ending it lets the next flush hand it
  // over.
  endLine(w);
  flushWriter(w);
  EXPECT_EQ(out.str(), "one\nhalf of a line\n");
}

}  // namespace
}  // namespace natjoin
