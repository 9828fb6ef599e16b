#include "driver/writer.h"

#include "relation/globals.h"
#include "relation/prefetch.h"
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

void appendCell(LineWriter& out, std::string_view cell, bool& first) {
  if (!first) append(out, ", ");
  first = false;
  append(out, cell);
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

// Appends the cells of `row` at the positions `kept`, which increase.
void appendKeptCells(LineWriter& line, std::string_view row, const std::vector<int32_t>& kept,
                     bool& first) {
  int32_t c = 0;
  for (int32_t want : kept) {
    for (; c < want; ++c)
      popCell(row);
    appendCell(line, popCell(row), first);
    ++c;
  }
}

void writeJoinedRow(LineWriter& out, const JoinedRows& j, const int32_t* refs) {
  bool first = true;
  for (std::size_t i = 0; i < j.parts.size(); ++i) {
    const Tabla& part = j.parts[i];
    const std::vector<int32_t>& kept = j.keptCols[i];
    if (kept.empty()) continue;
    const std::string_view row = rowAt(part, refs[i]);
    if (kept.size() == static_cast<std::size_t>(part.colNumber))
      appendCells(out, row, first);
    else
      appendKeptCells(out, row, kept, first);
  }
  endLine(out);
}

// Starts loading the rows of the result row that will be written `ahead`
// rows later: their positions first, then, for nearer rows, their text.
void prefetchAhead(const JoinedRows& j, std::size_t r, std::size_t rowCount) {
  constexpr std::size_t kFar = 32, kNear = 16;
  const std::size_t width = j.parts.size();
  for (std::size_t i = 0; i < width; ++i) {
    if (j.keptCols[i].empty()) continue;
    const Matrix& m = *j.parts[i].matrix;
    if (r + kFar < rowCount)
      prefetch(&m.rowEnd[static_cast<std::size_t>(j.refs[(r + kFar) * width + i])]);
    if (r + kNear < rowCount) prefetch(rowAt(j.parts[i], j.refs[(r + kNear) * width + i]).data());
  }
}

void writeRows(LineWriter& out, const Tabla& t) {
  if (t.joined) {
    const JoinedRows& j = *t.joined;
    const std::size_t rows = static_cast<std::size_t>(t.rowNumber);
    for (std::size_t r = 0; r < rows; ++r) {
      prefetchAhead(j, r, rows);
      writeJoinedRow(out, j, &j.refs[r * j.parts.size()]);
    }
    return;
  }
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
