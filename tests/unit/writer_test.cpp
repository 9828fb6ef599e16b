#include "driver/writer.h"

#include <gtest/gtest.h>

#include <sstream>

#include "relation/globals.h"

namespace natjoin {
namespace {

TEST(PrintedType, ParenthesesGoBackAroundTheLength) {
  EXPECT_EQ(printedType("char10"), "char(10)");
  EXPECT_EQ(printedType("char5"), "char(5)");
  EXPECT_EQ(printedType("char"), "char()");
  EXPECT_EQ(printedType("int"), "int");
  EXPECT_EQ(printedType(""), "");
  EXPECT_EQ(printedType("xchar7char"), "char(7char)");
}

std::string written(const Tabla& t) {
  result = t;
  std::ostringstream out;
  LineWriter w = openWriter(out);
  writeResult(w);
  flushWriter(w);
  result = Tabla();
  return out.str();
}

TEST(WriteResult, SchemaRowsAndTheEmptyLastLine) {
  Tabla t = makeTabla("result", {{"a", "char10"}, {"b", "int"}, {"e", ""}}, {{"x", "", "1"}});
  EXPECT_EQ(written(t), "result( a char(10), b int, e )\nx, , 1\n\n");
  EXPECT_EQ(written(makeTabla("result", {{"a", "int"}}, {})), "result( a int)\n\n");
  EXPECT_EQ(written(makeTabla("result", {}, {{}, {}})), "result( )\n\n\n\n");
  EXPECT_EQ(written(Tabla()), "( )\n\n");
}

TEST(LineWriter, FlushHandsOnlyWholeLinesToTheStream) {
  std::ostringstream out;
  LineWriter w = openWriter(out);
  writeLine(w, "one");
  append(w, "half of a line");
  flushWriter(w);
  EXPECT_EQ(out.str(), "one\n");
  endLine(w);
  flushWriter(w);
  EXPECT_EQ(out.str(), "one\nhalf of a line\n");
}

}  // namespace
}  // namespace natjoin
