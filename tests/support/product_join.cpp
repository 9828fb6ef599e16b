#include "support/product_join.h"

#include "relation/operations.h"

namespace natjoin {

namespace {

std::string_view cellAt(const Tabla& t, int32_t r, int32_t c) {
  Cells cells;
  cellsAt(t, r, cells);
  return cells[static_cast<std::size_t>(c)];
}

// Removes the rows whose cells at k and j differ; a removal leaves p on the
// row that followed.
Tabla filterRows(Tabla work, int32_t k, int32_t j) {
  for (int32_t p = 0; p < work.rowNumber;) {
    if (cellAt(work, p, k) != cellAt(work, p, j))
      work = delRow(work, p);
    else
      ++p;
  }
  return work;
}

Tabla filterAllPairs(Tabla work) {
  for (int32_t k = 0; k + 1 < work.colNumber; ++k) {
    for (int32_t j = k + 1; j < work.colNumber; ++j) {
      if (columnAt(work, k) == columnAt(work, j)) work = filterRows(work, k, j);
    }
  }
  return work;
}

// Keeps the leftmost of each set of equal definitions.
Tabla dropLaterCopies(Tabla work) {
  for (int32_t p = 0; p + 1 < work.colNumber; ++p) {
    for (int32_t j = p + 1; j < work.colNumber;) {
      if (columnAt(work, j) == columnAt(work, p))
        work = delCol(work, j);
      else
        ++j;
    }
  }
  return work;
}

}  // namespace

Tabla productJoin(const std::vector<Tabla>& relations) {
  if (relations.empty()) return Tabla();
  Tabla work = relations[0];
  for (std::size_t i = 1; i < relations.size(); ++i)
    work = doDirekt(work, relations[i]);
  work = dropLaterCopies(filterAllPairs(work));
  work.name = "result";
  return work;
}

}  // namespace natjoin
