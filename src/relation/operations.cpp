#include "relation/operations.h"

namespace natjoin {

namespace {

std::vector<ColumnName> columnsOf(const Tabla& t) {
  if (t.colNumber == 0) return {};
  return *t.columns;
}

}  // namespace

Tabla doDirekt(const Tabla& left, const Tabla& right) {
  std::vector<ColumnName> columns = columnsOf(left);
  const std::vector<ColumnName> rightColumns = columnsOf(right);
  columns.insert(columns.end(), rightColumns.begin(), rightColumns.end());
  Matrix m;
  Cells leftCells, rightCells;
  for (int32_t a = 0; a < left.rowNumber; ++a) {
    cellsAt(left, a, leftCells);
    for (int32_t b = 0; b < right.rowNumber; ++b) {
      cellsAt(right, b, rightCells);
      Cells row = leftCells;
      row.insert(row.end(), rightCells.begin(), rightCells.end());
      appendRow(m, row);
    }
  }
  return makeRelation("retVal", std::move(columns), std::move(m));
}

Tabla delCol(const Tabla& t, int32_t j) {
  std::vector<ColumnName> columns = columnsOf(t);
  columns.erase(columns.begin() + j);
  Matrix m;
  Cells cells;
  for (int32_t r = 0; r < t.rowNumber; ++r) {
    cellsAt(t, r, cells);
    cells.erase(cells.begin() + j);
    appendRow(m, cells);
  }
  return makeRelation("", std::move(columns), std::move(m));
}

Tabla delRow(const Tabla& t, int32_t p) {
  Matrix m;
  Cells cells;
  for (int32_t r = 0; r < t.rowNumber; ++r) {
    if (r == p) continue;
    cellsAt(t, r, cells);
    appendRow(m, cells);
  }
  return makeRelation("", columnsOf(t), std::move(m));
}

}  // namespace natjoin
