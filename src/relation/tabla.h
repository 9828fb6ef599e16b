// The relation record and the storage of its cells.
//
// A relation's cells live in one Matrix: every cell followed by one comma,
// row after row, so a row is itself a comma-terminated list of exactly
// colNumber cells and a cell never holds a comma. Arrays are immutable once
// built and shared: copying a Tabla copies its name and counts and refers to
// the same column array and matrix, so copies are cheap whatever the size,
// and an array lives as long as some record refers to it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "relation/column_name.h"

namespace natjoin {

struct Matrix {
  std::string text;                 // all cells, each followed by ','
  std::vector<std::size_t> rowEnd;  // row r is text[rowEnd[r-1] (or 0), rowEnd[r])
};

// A relation. The default state is: empty name, no columns, no rows, no
// arrays. Invariants: `columns` holds colNumber entries and `matrix` rowNumber
// rows of colNumber cells each (both may be null when the count is 0).
struct Tabla {
  std::string name;
  int32_t colNumber = 0;
  int32_t rowNumber = 0;
  std::shared_ptr<const std::vector<ColumnName>> columns;
  std::shared_ptr<const Matrix> matrix;
};

// The column definition at position `c` (0 <= c < colNumber).
const ColumnName& columnAt(const Tabla& t, int32_t c);

// Row `r` (0 <= r < rowNumber) as its comma-terminated list of cells, a view
// into the shared matrix.
std::string_view rowAt(const Tabla& t, int32_t r);

// Takes the cell before the first comma of `rest` and drops it and its comma
// from `rest`. For a row from rowAt, colNumber calls yield its cells in order.
//   rest = "1,x,";  popCell(rest) == "1" and rest == "x,"
std::string_view popCell(std::string_view& rest);

// All cells of a row, in order.
std::vector<std::string_view> splitRow(std::string_view row);

// Appends one row of cells to a matrix under construction.
void appendRow(Matrix& m, const std::vector<std::string_view>& cells);

// A relation built from plain values; for tools and tests.
Tabla makeTabla(std::string name, std::vector<ColumnName> columns,
                const std::vector<std::vector<std::string>>& rows);

}  // namespace natjoin
