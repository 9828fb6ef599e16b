/*
 * Each operation walks rows with a RowCursor, splits them into cells and appends the kept or
 * joined cells to a new Matrix, which makeRelation receives with a column list edited the same
 * way, so cells and definitions stay aligned.
 */
#include "relation/operations.h"

namespace natjoin {

namespace {

std::vector<ColumnName> columnsOf(const Tabla& t) {
  // Without columns the pointer is not followed.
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
  for (RowCursor a(left, 0); a.number() < left.rowNumber; a.next()) {
    splitInto(a.row(), leftCells);
    for (RowCursor b(right, 0); b.number() < right.rowNumber; b.next()) {
      splitInto(b.row(), rightCells);
      // A copy, because leftCells must stay unextended for the next right row.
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
  for (RowCursor r(t, 0); r.number() < t.rowNumber; r.next()) {
    splitInto(r.row(), cells);
    // The same j as in the column list; erase needs it in range.
    cells.erase(cells.begin() + j);
    appendRow(m, cells);
  }
  return makeRelation("", std::move(columns), std::move(m));
}

Tabla delRow(const Tabla& t, int32_t p) {
  Matrix m;
  Cells cells;
  for (RowCursor r(t, 0); r.number() < t.rowNumber; r.next()) {
    // A p that matches no row leaves every row copied.
    if (r.number() == p) continue;
    splitInto(r.row(), cells);
    appendRow(m, cells);
  }
  return makeRelation("", columnsOf(t), std::move(m));
}

}  // namespace natjoin
