/*
 * Frames the joined rows with a schema line, taken from the global result, and an empty closing
 * line, so the join must have set result before writeResult runs.
 */
#include "driver/write/writer.h"

#include "driver/write/morsel_rows.h"
#include "relation/globals.h"
#include "relation/join/join.h"
#include "text/strings.h"

namespace natjoin {

std::string printedType(std::string_view type) {
  if (!isContain(type, "char")) return std::string(type);
  std::string printed = "char(";
  // Text before the first "char" is dropped too: "varchar5" gives "char(5)".
  printed.append(type.substr(type.find("char") + 4));
  printed.push_back(')');
  return printed;
}

namespace {

void writeSchema(LineWriter& out, const Tabla& t) {
  append(out, t.name.view());
  append(out, "( ");
  for (int32_t c = 0; c < t.colNumber; ++c) {
    if (c > 0) append(out, ", ");
    const ColumnName& column = columnAt(t, c);
    append(out, column.name.view());
    append(out, " ");
    append(out, printedType(column.type.view()));
  }
  append(out, ")");
  endLine(out);
}

}  // namespace

uint64_t writeResult(LineWriter& output, const PreparedJoin* join, Pool& pool, Progress* progress) {
  writeSchema(output, result);
  // Without a join the section still has its schema line and empty line, and the count is 0.
  const uint64_t rows = join != nullptr ? writeRows(*join, output, pool, progress) : 0;
  endLine(output);
  return rows;
}

}  // namespace natjoin
