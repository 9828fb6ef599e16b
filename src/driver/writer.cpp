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
  append(out, t.name);
  append(out, "( ");
  for (int32_t c = 0; c < t.colNumber; ++c) {
    if (c > 0) append(out, ", ");
    const ColumnName& column = columnAt(t, c);
    append(out, column.name);
    append(out, " ");
    append(out, printedType(column.type));
  }
  append(out, ")");
  endLine(out);
}

// Appends the cells of a comma-terminated row, each after ", " unless it
// is the first of the line: the row's commas become ", ", its last one goes.
void appendCells(LineWriter& line, std::string_view row, bool& first) {
  if (row.empty()) return;
  char* out = room(line, 2 * row.size());  // room for every byte to be a comma
  char* const start = out;
  if (!first) {
    *out++ = ',';
    *out++ = ' ';
  }
  first = false;
  for (const char* in = row.data(), *last = in + row.size() - 1; in != last; ++in) {
    *out++ = *in;
    if (*in == ',') *out++ = ' ';
  }
  line.size += static_cast<std::size_t>(out - start);
}

void writeRows(LineWriter& out, const Tabla& t) {
  for (int32_t r = 0; r < t.rowNumber; ++r) {
    bool first = true;
    appendCells(out, rowAt(t, r), first);
    endLine(out);
  }
}

}  // namespace

void writeResult(LineWriter& output) {
  writeSchema(output, result);
  writeRows(output, result);
  endLine(output);
}

}  // namespace natjoin
