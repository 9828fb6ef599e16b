// Writes the result rows the join hands out (see forEachResultRow) as
// lines: the cells of one partial row once, as a prefix, then each
// completing row after it, the cells separated by ", ".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "driver/progress.h"
#include "driver/write/formatted_tails.h"
#include "driver/write/line_writer.h"
#include "relation/join/join.h"

namespace natjoin {

struct RowSink {
  const PreparedJoin& join;
  LineWriter& out;
  // The partial row's cells, separated by ", ", in the first prefixSize
  // bytes of a buffer that is kept from row to row.
  std::string prefix;
  bool prefixHasCells = false;
  Progress* progress = nullptr;  // shown now and then, when given
  uint64_t rowsBefore = 0;       // written elsewhere before these, for the progress line
  uint64_t rows = 0;             // rows written so far
  uint64_t nextShow = 0;
  std::size_t prefixSize = 0;
  // The last relation's rows formatted once for groups that repeat, when
  // given: kept by the caller across sinks of one walk's rows.
  FormattedTails* tails = nullptr;

  // Writes the rows; false once a write has failed.
  bool operator()(const RowStart* partial, RowSpan last);

 private:
  void makePrefix(const RowStart* partial);
  void writeRow(RowStart start);
  // The rows of `last`, formatted in `kept`.
  void writeFormatted(RowSpan last, const Tails& kept);
  // A row longer than the output buffer, cell by cell.
  void writeLongRow(std::string_view row, Slice<int32_t> kept);
};

}  // namespace natjoin
