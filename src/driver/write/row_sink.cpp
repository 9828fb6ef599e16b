/*
 * Turns each group of joined rows into text lines in the LineWriter's buffer. The partial row's
 * kept cells are joined once into prefix, and every line of the group is that prefix followed by
 * the cells of one last-relation row. Groups with kept tails are copied from those; other rows are
 * formatted from their cells. Both ways reserve room first and build the lines in place, and a
 * line that might exceed the whole buffer is appended piece by piece instead. The writing methods
 * rely on makePrefix having run for the current partial row.
 */
#include "driver/write/row_sink.h"

#include <algorithm>
#include <cstring>

#include "text/find_comma.h"

namespace natjoin {

namespace {

char* putSeparator(char* at) {
  at[0] = ',';
  at[1] = ' ';
  return at + 2;
}

// Writes the cells of a comma-terminated row with ", " between them.
char* putCells(char* at, std::string_view cells) {
  // The row's closing comma is left out: "a,bc," becomes "a, bc". `cells` must not be empty, or
  // `last` would lie before its start.
  for (const char* in = cells.data(), *last = in + cells.size() - 1; in != last; ++in) {
    // The blank is written every time and kept only after a comma.
    at[0] = *in;
    at[1] = ' ';
    at += 1 + (*in == ',');
  }
  return at;
}

}  // namespace

bool RowSink::operator()(const RowStart* partial, RowSpan last) {
  if (last.size() == 0) return true;
  rows += last.size();
  // nextShow starts at 0, so the first non-empty group shows progress; later ones wait for
  // kProgressEvery more rows.
  if (progress != nullptr && rows >= nextShow) {
    nextShow = rows + kProgressEvery;
    showProgress(*progress, Stage::writing, rowsBefore + rows);
  }
  makePrefix(partial);
  if (tails != nullptr && last.size() > 1) {
    const Tails kept = tails->of(last);
    if (kept.count > 0) {
      writeFormatted(last, kept);
      return !out.failed;
    }
  }
  for (const RowStart* row = last.begin; row != last.end; ++row)
    writeRow(*row);
  return !out.failed;
}

void RowSink::makePrefix(const RowStart* partial) {
  prefixSize = 0;
  prefixHasCells = false;
  for (std::size_t i = 0; i + 1 < join.relations.size(); ++i) {
    forKeptCells(rowFrom(join.relations[i], partial[i]), join.plan.keptCols[i],
                 [&](std::string_view cell) {
                   // Room for the cell and a separator; the buffer only grows.
                   if (prefix.size() - prefixSize < cell.size() + 2)
                     prefix.resize(std::max(2 * prefix.size(), prefixSize + cell.size() + 2));
                   char* at = prefix.data() + prefixSize;
                   if (prefixHasCells) at = putSeparator(at);
                   std::memcpy(at, cell.data(), cell.size());
                   prefixSize = static_cast<std::size_t>(at - prefix.data()) + cell.size();
                   // Kept apart from prefixSize: a single empty cell leaves the size at 0, yet the
                   // next cell still needs a separator.
                   prefixHasCells = true;
                 });
  }
}

void RowSink::writeRow(RowStart start) {
  const std::size_t lastRelation = join.relations.size() - 1;
  const Tabla& t = join.relations[lastRelation];
  const Slice<int32_t> kept = join.plan.keptCols[lastRelation];
  const std::string_view row = rowFrom(t, start);
  // The bytes of the row's cells, commas included.
  const auto length = static_cast<std::size_t>(
      skipCells(row.data(), row.data() + row.size(), static_cast<std::size_t>(t.colNumber)) -
      row.data());
  // An upper bound, reached by empty cells: after a prefix with cells, the row ",," takes a
  // separator (2), ", " (2) and the line end (1), which is 2 * 2 + 1 = 5 bytes.
  const std::size_t most = prefixSize + 2 * length + 1;
  if (most > out.capacity) return writeLongRow(row, kept);
  char* const begin = room(out, most);
  char* at = begin;
  std::memcpy(at, prefix.data(), prefixSize);
  at += prefixSize;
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

void RowSink::writeFormatted(RowSpan last, const Tails& kept) {
  // Exact, because the kept rows bring their own separators and line ends: a 3-byte prefix and
  // ends 0, 4, 9 give 2 * 3 + 9 = 15. Only differences of ends count, so a slice starting at any
  // row works too.
  const std::size_t most = kept.count * prefixSize + (kept.ends[kept.count] - kept.ends[0]);
  if (most > out.capacity) {
    const std::size_t lastRelation = join.relations.size() - 1;
    if (kept.count == 1)
      return writeLongRow(rowFrom(join.relations[lastRelation], *last.begin),
                          join.plan.keptCols[lastRelation]);
    // Row by row, so that each line gets the whole buffer.
    for (std::size_t j = 0; j < kept.count; ++j)
      writeFormatted(RowSpan{last.begin + j, last.begin + j + 1},
                     Tails{kept.bytes, kept.ends + j, 1});
    return;
  }
  char* const begin = room(out, most);
  char* at = begin;
  for (std::size_t j = 0; j < kept.count; ++j) {
    const std::string_view row = kept.row(j);
    std::memcpy(at, prefix.data(), prefixSize);
    std::memcpy(at + prefixSize, row.data(), row.size());
    at += prefixSize + row.size();
  }
  endLines(out, most);
}

void RowSink::writeLongRow(std::string_view row, Slice<int32_t> kept) {
  append(out, std::string_view(prefix.data(), prefixSize));
  bool hasCells = prefixHasCells;
  forKeptCells(row, kept, [&](std::string_view cell) {
    if (hasCells) append(out, ", ");
    append(out, cell);
    hasCells = true;
  });
  endLine(out);
}

}  // namespace natjoin
