// Plain-value views of relations for assertions.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "relation/tabla.h"

namespace natjoin {

using Rows = std::vector<std::vector<std::string>>;

// Turns relations into plain strings that assertions can compare, copying out each row's cells
// before the reused buffer takes the next row.
inline Rows rowsOf(const Tabla& t) {
  Rows rows;
  Cells cells;
  for (int32_t r = 0; r < t.rowNumber; ++r) {
    cellsAt(t, r, cells);
    rows.emplace_back(cells.begin(), cells.end());
  }
  return rows;
}

inline std::vector<ColumnName> columnsOf(const Tabla& t) {
  // A relation without columns may hold a null array here.
  if (t.colNumber == 0) return {};
  return *t.columns;
}

inline void PrintTo(const ColumnName& c, std::ostream* os) {
  *os << c.name << " / " << c.type;
}

}  // namespace natjoin
