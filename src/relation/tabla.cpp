/*
 * Stores relations as comma-terminated text and reads rows back as cells. appendRow fills a
 * Matrix, makeRelation moves it into one counted allocation, and the splitting functions return
 * views into the row's text, so they copy no cell.
 */
#include "relation/tabla.h"

namespace natjoin {

const ColumnName& columnAt(const Tabla& t, int32_t c) {
  return (*t.columns)[static_cast<std::size_t>(c)];
}

void splitInto(std::string_view row, Cells& cells) {
  cells.clear();
  // An empty cell keeps its comma, so ",," yields two empty cells.
  while (!row.empty())
    cells.push_back(popCell(row));
}

void appendCellsAt(std::string_view row, Slice<int32_t> cols, Cells& out, Cells& scratch) {
  constexpr std::size_t kFew = 4;
  if (cols.size() <= kFew) {
    for (int32_t c : cols)
      out.push_back(cellOf(row, c));
    return;
  }
  scratch.clear();
  // Positions {5, 0, 2, 1, 3} pop six cells; later ones stay unsplit.
  const int32_t last = *std::max_element(cols.begin(), cols.end());
  for (int32_t c = 0; c <= last; ++c)
    scratch.push_back(popCell(row));
  for (int32_t c : cols)
    out.push_back(scratch[static_cast<std::size_t>(c)]);
}

void cellsAt(const Tabla& t, int32_t r, Cells& cells) {
  splitInto(rowAt(t, r), cells);
}

void appendRow(Matrix& m, const Cells& cells) {
  for (std::string_view cell : cells) {
    m.text.append(cell.data(), cell.size());
    m.text.push_back(',');
  }
  m.rows.endRow(m.text.size());
}

void retainArrays(const RelationArrays* arrays) noexcept {
  if (arrays != nullptr) arrays->references.fetch_add(1, std::memory_order_relaxed);
}

void releaseArrays(const RelationArrays* arrays) noexcept {
  // fetch_sub returns the count before it, so 1 means the last reference.
  if (arrays != nullptr && arrays->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
    delete arrays;
}

Tabla makeRelation(ShortText name, std::vector<ColumnName> columns, Matrix matrix) {
  Tabla t;
  t.name = std::move(name);
  // Both counts must be read before the moves below.
  t.colNumber = static_cast<int32_t>(columns.size());
  t.rowNumber = static_cast<int32_t>(matrix.rows.rows());
  const auto* arrays = new RelationArrays{std::move(columns), std::move(matrix)};
  // The count starts at 0; these two references make it 2.
  t.columns = decltype(t.columns)(arrays);
  t.matrix = decltype(t.matrix)(arrays);
  return t;
}

}  // namespace natjoin
