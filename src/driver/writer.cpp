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

// Writes one row as a line at `out`, which has room for twice its bytes:
// its commas become ", ", its last one the line end. Returns the end.
char* putRow(char* out, std::string_view row) {
  if (row.empty()) {
    *out = '\n';
    return out + 1;
  }
  for (const char* in = row.data(), *last = in + row.size() - 1; in != last; ++in) {
    // The blank is written every time and kept only after a comma.
    out[0] = *in;
    out[1] = ' ';
    out += 1 + (*in == ',');
  }
  *out = '\n';
  return out + 1;
}

// Writes the rows as lines, in runs of rows that take up to about a
// buffer's worth of bytes, so that most rows cost no call of their own.
void writeRows(LineWriter& out, const Tabla& t) {
  constexpr std::size_t kRunBytes = std::size_t{1} << 19;
  for (int32_t from = 0; from < t.rowNumber;) {
    const BigVector<std::size_t>& rowEnd = t.matrix->rowEnd;
    const std::size_t begin = rowStart(t, from);
    int32_t to = from + 1;
    while (to < t.rowNumber && rowEnd[static_cast<std::size_t>(to)] - begin < kRunBytes)
      ++to;
    const std::size_t bytes = rowEnd[static_cast<std::size_t>(to) - 1] - begin;
    char* const start = room(out, 2 * bytes + static_cast<std::size_t>(to - from));
    char* at = start;
    for (int32_t r = from; r < to; ++r)
      at = putRow(at, rowAt(t, r));
    endLines(out, static_cast<std::size_t>(at - start));
    from = to;
  }
}

}  // namespace

void writeResult(LineWriter& output) {
  writeSchema(output, result);
  writeRows(output, result);
  endLine(output);
}

}  // namespace natjoin
