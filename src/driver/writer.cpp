#include "driver/writer.h"

#include <algorithm>
#include <cstring>

#include "relation/globals.h"
#include "relation/join.h"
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

// The bytes of the first `cols` cells of `row`, commas included.
std::size_t lengthOfCells(std::string_view row, int32_t cols) {
  const char* p = row.data();
  const char* end = p + row.size();
  for (int32_t c = 0; c < cols; ++c)
    p = std::find(p, end, ',') + 1;
  return static_cast<std::size_t>(p - row.data());
}

// Writes the result rows the join hands out as lines: the cells of one
// partial row once, as a prefix, then each completing row after it.
struct RowSink {
  const PreparedJoin& join;
  LineWriter& out;
  std::string prefix;  // the partial row's cells, separated by ", "
  bool prefixHasCells = false;
  Progress* progress = nullptr;
  uint64_t rows = 0;
  uint64_t nextShow = 0;

  bool operator()(const RowStart* partial, RowSpan last) {
    if (last.size() == 0) return true;
    rows += last.size();
    if (progress != nullptr && rows >= nextShow) {
      nextShow = rows + kProgressEvery;
      showProgress(*progress, 0, rows);
    }
    makePrefix(partial);
    for (const RowStart* row = last.begin; row != last.end; ++row)
      writeRow(*row);
    return !out.failed;
  }

  void makePrefix(const RowStart* partial) {
    prefix.clear();
    prefixHasCells = false;
    for (std::size_t i = 0; i + 1 < join.relations.size(); ++i) {
      forKeptCells(rowFrom(join.relations[i], partial[i]), join.plan.keptCols[i],
                   [&](std::string_view cell) {
                     if (prefixHasCells) prefix.append(", ");
                     prefix.append(cell);
                     prefixHasCells = true;
                   });
    }
  }

  void writeRow(RowStart start) {
    const std::size_t lastRelation = join.relations.size() - 1;
    const Tabla& t = join.relations[lastRelation];
    const std::vector<int32_t>& kept = join.plan.keptCols[lastRelation];
    const std::string_view row = rowFrom(t, start);
    const std::size_t length = lengthOfCells(row, t.colNumber);
    const std::size_t most = prefix.size() + 2 * length + 1;
    if (most > kWriterCapacity) return writeLongRow(row, kept);
    char* const begin = room(out, most);
    char* at = begin;
    std::memcpy(at, prefix.data(), prefix.size());
    at += prefix.size();
    bool hasCells = prefixHasCells;
    if (kept.size() == static_cast<std::size_t>(t.colNumber) && length > 0) {
      if (hasCells) at = putSeparator(at);
      at = putCells(at, row.substr(0, length));
    } else {
      forKeptCells(row, kept, [&](std::string_view cell) {
        if (hasCells) at = putSeparator(at);
        std::memcpy(at, cell.data(), cell.size());
        at += cell.size();
        hasCells = true;
      });
    }
    *at++ = '\n';
    endLines(out, static_cast<std::size_t>(at - begin));
  }

  // A row longer than the output buffer, cell by cell.
  void writeLongRow(std::string_view row, const std::vector<int32_t>& kept) {
    append(out, prefix);
    bool hasCells = prefixHasCells;
    forKeptCells(row, kept, [&](std::string_view cell) {
      if (hasCells) append(out, ", ");
      append(out, cell);
      hasCells = true;
    });
    endLine(out);
  }

  static char* putSeparator(char* at) {
    at[0] = ',';
    at[1] = ' ';
    return at + 2;
  }

  // Writes the cells of a comma-terminated row with ", " between them.
  static char* putCells(char* at, std::string_view cells) {
    for (const char* in = cells.data(), *last = in + cells.size() - 1; in != last; ++in) {
      // The blank is written every time and kept only after a comma.
      at[0] = *in;
      at[1] = ' ';
      at += 1 + (*in == ',');
    }
    return at;
  }
};

}  // namespace

uint64_t writeResult(LineWriter& output, Progress* progress) {
  writeSchema(output, result);
  uint64_t rows = 0;
  if (preparedJoin) {
    RowSink sink{*preparedJoin, output, {}, false, progress};
    forEachResultRow(*preparedJoin, sink);
    rows = sink.rows;
  }
  endLine(output);
  return rows;
}

}  // namespace natjoin
