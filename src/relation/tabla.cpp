#include "relation/tabla.h"

namespace natjoin {

const ColumnName& columnAt(const Tabla& t, int32_t c) {
  return (*t.columns)[static_cast<std::size_t>(c)];
}

std::string_view rowAt(const Tabla& t, int32_t r) {
  const Matrix& m = *t.matrix;
  const std::size_t end = m.rowEnd[static_cast<std::size_t>(r)];
  const std::size_t begin = r == 0 ? 0 : m.rowEnd[static_cast<std::size_t>(r) - 1];
  return std::string_view(m.text).substr(begin, end - begin);
}

std::string_view popCell(std::string_view& rest) {
  const std::size_t comma = rest.find(',');
  const std::string_view cell = rest.substr(0, comma);
  rest.remove_prefix(comma == std::string_view::npos ? rest.size() : comma + 1);
  return cell;
}

std::vector<std::string_view> splitRow(std::string_view row) {
  std::vector<std::string_view> cells;
  while (!row.empty())
    cells.push_back(popCell(row));
  return cells;
}

void appendRow(Matrix& m, const std::vector<std::string_view>& cells) {
  for (std::string_view cell : cells) {
    m.text.append(cell);
    m.text.push_back(',');
  }
  m.rowEnd.push_back(m.text.size());
}

Tabla makeTabla(std::string name, std::vector<ColumnName> columns,
                const std::vector<std::vector<std::string>>& rows) {
  auto matrix = std::make_shared<Matrix>();
  for (const auto& row : rows)
    appendRow(*matrix, std::vector<std::string_view>(row.begin(), row.end()));
  Tabla t;
  t.name = std::move(name);
  t.colNumber = static_cast<int32_t>(columns.size());
  t.rowNumber = static_cast<int32_t>(rows.size());
  t.columns = std::make_shared<const std::vector<ColumnName>>(std::move(columns));
  t.matrix = std::move(matrix);
  return t;
}

}  // namespace natjoin
