#include "driver/writer.h"

#include "relation/globals.h"
#include "text/strings.h"

namespace natjoin {

std::string printedType(std::string_view type) {
  if (!isContain(type, "char")) return std::string(type);
  std::string printed = "char(";
  printed.append(type.substr(type.find("char") + 4));
  printed.push_back(')');
  return printed;
}

namespace {

void writeSchema(LineWriter& out, const Tabla& t) {
  std::string& line = out.buffer;
  line.append(t.name).append("( ");
  for (int32_t c = 0; c < t.colNumber; ++c) {
    if (c > 0) line.append(", ");
    const ColumnName& column = columnAt(t, c);
    line.append(column.name).append(" ").append(printedType(column.type));
  }
  line.append(")");
  endLine(out);
}

void writeRow(LineWriter& out, std::string_view row) {
  std::string& line = out.buffer;
  for (bool first = true; !row.empty(); first = false) {
    if (!first) line.append(", ");
    line.append(popCell(row));
  }
  endLine(out);
}

}  // namespace

void writeResult(LineWriter& output) {
  writeSchema(output, result);
  for (int32_t r = 0; r < result.rowNumber; ++r)
    writeRow(output, rowAt(result, r));
  endLine(output);
}

}  // namespace natjoin
