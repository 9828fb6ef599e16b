#include "relation/operations.h"

#include <memory>

namespace natjoin {

namespace {

std::vector<ColumnName> columnsOf(const Tabla& t) {
  if (t.colNumber == 0) return {};
  return *t.columns;
}

Tabla relationOf(std::string name, std::vector<ColumnName> columns, Matrix matrix) {
  Tabla t;
  t.name = std::move(name);
  t.colNumber = static_cast<int32_t>(columns.size());
  t.rowNumber = static_cast<int32_t>(matrix.rowEnd.size());
  t.columns = std::make_shared<const std::vector<ColumnName>>(std::move(columns));
  t.matrix = std::make_shared<const Matrix>(std::move(matrix));
  return t;
}

}  // namespace

Tabla doDirekt(const Tabla& left, const Tabla& right) {
  std::vector<ColumnName> columns = columnsOf(left);
  const std::vector<ColumnName> rightColumns = columnsOf(right);
  columns.insert(columns.end(), rightColumns.begin(), rightColumns.end());
  Matrix m;
  for (int32_t a = 0; a < left.rowNumber; ++a) {
    for (int32_t b = 0; b < right.rowNumber; ++b) {
      m.text.append(rowAt(left, a)).append(rowAt(right, b));
      m.rowEnd.push_back(m.text.size());
    }
  }
  return relationOf("retVal", std::move(columns), std::move(m));
}

Tabla delCol(const Tabla& t, int32_t j) {
  std::vector<ColumnName> columns = columnsOf(t);
  columns.erase(columns.begin() + j);
  Matrix m;
  for (int32_t r = 0; r < t.rowNumber; ++r) {
    std::vector<std::string_view> cells = splitRow(rowAt(t, r));
    cells.erase(cells.begin() + j);
    appendRow(m, cells);
  }
  return relationOf("", std::move(columns), std::move(m));
}

Tabla delRow(const Tabla& t, int32_t p) {
  Matrix m;
  for (int32_t r = 0; r < t.rowNumber; ++r) {
    if (r != p) appendRow(m, splitRow(rowAt(t, r)));
  }
  return relationOf("", columnsOf(t), std::move(m));
}

}  // namespace natjoin
