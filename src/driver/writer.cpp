/*
 * Writes the result section from global state: the schema of result, the rows of preparedJoin and
 * a closing empty line. preparedJoin has to be set before the call for rows to appear; without it
 * the count returned is 0. Whether worker buffers were obtained decides between two threads and a
 * single walk.
 */
#include "driver/writer.h"

#include "driver/parallel_rows.h"
#include "driver/row_sink.h"
#include "relation/globals.h"
#include "relation/join.h"
#include "text/strings.h"

namespace natjoin {

std::string printedType(std::string_view type) {
  if (!isContain(type, "char")) return std::string(type);
  std::string printed = "char(";
  // The 4 is the length of "char": from "char10" the rest is "10".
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

uint64_t writeResult(LineWriter& output, Progress* progress) {
  std::vector<RowWorker> workers;
  // The vector stays empty when the join is not to be split, and the test below then picks the
  // single walk.
  if (preparedJoin && writesInParallel(*preparedJoin)) workers = reserveRowWorkers(2);
  writeSchema(output, result);
  uint64_t rows = 0;
  if (preparedJoin) {
    if (!workers.empty()) {
      rows = writeRowsInParallel(*preparedJoin, output, workers, kChunkRows, progress);
    } else {
      RowSink sink{*preparedJoin, output, {}, false, progress};
      forEachResultRow(*preparedJoin, sink);
      rows = sink.rows;
    }
  }
  endLine(output);
  return rows;
}

}  // namespace natjoin
