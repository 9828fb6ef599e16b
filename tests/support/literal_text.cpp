#include "support/literal_text.h"

#include <algorithm>

#include "relation/matrix_builder.h"
#include "text/lists.h"
#include "text/strings.h"

namespace natjoin {

std::string replaceFirst(std::string_view text, std::string_view pattern,
                         std::string_view replacement) {
  std::string out(text);
  if (isContain(text, pattern)) out.replace(text.find(pattern), pattern.size(), replacement);
  return out;
}

std::vector<std::string> fillTomb(std::string_view text, int32_t n) {
  std::vector<std::string> out(static_cast<std::size_t>(std::max<int32_t>(n, 0)));
  std::size_t filled = 0;
  forEachElement(text, out.size(), [&](std::string_view element) { out[filled++] = element; });
  return out;
}

std::vector<std::string> fillMatrix(std::string_view data, int32_t n, int32_t r) {
  const std::string text = replaceAll(data, " ", "");
  std::vector<std::string> out(static_cast<std::size_t>(std::max<int32_t>(n, 0)));
  // The window is computed in 64 bits, so no row index can overflow it.
  const int64_t first = int64_t{n} * r;  // cells after comma `first` ...
  const int64_t last = first + n;        // ... up to and including comma `last`
  int64_t commas = 0;
  std::size_t start = 0;
  std::size_t filled = 0;
  for (std::size_t i = 0; i < text.size() && filled < out.size(); ++i) {
    if (text[i] != ',') continue;
    ++commas;
    if (first < commas && commas <= last) out[filled++] = text.substr(start, i - start);
    start = i + 1;
  }
  return out;
}

Matrix cutRows(std::string_view data, int32_t colNumber, int32_t rowNumber) {
  MatrixBuilder b = startMatrix(colNumber, SIZE_MAX);
  // A data line gains a comma after it: the text up to its last comma,
  // taken as a line, gives the text back whole, and what follows that
  // comma is no cell.
  const std::size_t lastComma = data.rfind(',');
  if (lastComma != std::string_view::npos) addDataLine(b, data.substr(0, lastComma));
  finishMatrix(b, rowNumber);
  return std::move(b.matrix);
}

Tabla makeTabla(std::string name, std::vector<ColumnName> columns,
                const std::vector<std::vector<std::string>>& rows) {
  Matrix matrix;
  for (const auto& row : rows)
    appendRow(matrix, Cells(row.begin(), row.end()));
  return makeRelation(std::move(name), std::move(columns), std::move(matrix));
}

}  // namespace natjoin
