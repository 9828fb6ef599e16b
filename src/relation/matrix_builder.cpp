#include "relation/matrix_builder.h"

#include <algorithm>

#include "text/strings.h"

namespace natjoin {

namespace {

std::size_t bytesHeld(const Matrix& m, std::size_t extraText, std::size_t extraRows) {
  return std::max(m.text.capacity(), m.text.size() + extraText) +
         std::max(m.rowEnd.capacity(), m.rowEnd.size() + extraRows) * sizeof(std::size_t);
}

bool refuse(MatrixBuilder& b) {
  b.tooLarge = true;
  return false;
}

// Makes room for `extra` more bytes of text, doubling as a string does but
// never past the limit.
bool reserveText(MatrixBuilder& b, std::size_t extra) {
  std::string& text = b.matrix.text;
  if (text.capacity() - text.size() >= extra) return true;
  const std::size_t needed = text.size() + extra;
  const std::size_t rowBytes = b.matrix.rowEnd.capacity() * sizeof(std::size_t);
  if (needed + rowBytes > b.byteLimit) return refuse(b);
  text.reserve(std::min(std::max(needed, 2 * text.capacity()), b.byteLimit - rowBytes));
  return true;
}

// Records a row end after each n-th comma of the text from `from` on.
bool markRows(MatrixBuilder& b, std::size_t from) {
  const std::string& text = b.matrix.text;
  for (std::size_t i = text.find(',', from); i != std::string::npos; i = text.find(',', i + 1)) {
    if (++b.commas % b.colNumber != 0) continue;
    if (bytesHeld(b.matrix, 0, 1) > b.byteLimit) return refuse(b);
    b.matrix.rowEnd.push_back(i + 1);
  }
  return true;
}

}  // namespace

MatrixBuilder startMatrix(int32_t colNumber, std::size_t byteLimit) {
  MatrixBuilder b;
  b.colNumber = std::max<int32_t>(colNumber, 0);
  b.byteLimit = byteLimit;
  return b;
}

bool addDataLine(MatrixBuilder& b, std::string_view line) {
  // Without columns no value is ever a cell.
  if (b.tooLarge) return false;
  if (b.colNumber == 0) return true;
  if (!reserveText(b, line.size() + 1)) return false;
  const std::size_t from = b.matrix.text.size();
  appendRemovingAll(b.matrix.text, line, " ");
  b.matrix.text.push_back(',');
  return markRows(b, from);
}

bool finishMatrix(MatrixBuilder& b, int32_t rowNumber) {
  if (b.tooLarge) return false;
  Matrix& m = b.matrix;
  const std::size_t rows = static_cast<std::size_t>(std::max<int32_t>(rowNumber, 0));
  if (m.rowEnd.size() >= rows) {
    m.text.resize(rows == 0 ? 0 : m.rowEnd[rows - 1]);
    m.rowEnd.resize(rows);
  } else {
    // Characters after the last comma never form a cell; missing cells are empty.
    const std::size_t lastComma = m.text.rfind(',');
    m.text.resize(lastComma == std::string::npos ? 0 : lastComma + 1);
    const std::size_t missing =
        (rows - m.rowEnd.size()) * static_cast<std::size_t>(b.colNumber) -
        static_cast<std::size_t>(b.commas % std::max<int32_t>(b.colNumber, 1));
    if (bytesHeld(m, missing, rows - m.rowEnd.size()) > b.byteLimit) return refuse(b);
    m.rowEnd.reserve(rows);
    const std::size_t from = m.text.size();
    m.text.append(missing, ',');
    if (b.colNumber == 0)
      m.rowEnd.resize(rows, 0);
    else
      markRows(b, from);
  }
  m.text.shrink_to_fit();
  m.rowEnd.shrink_to_fit();
  return true;
}

Matrix cutRows(std::string_view data, int32_t colNumber, int32_t rowNumber) {
  MatrixBuilder b = startMatrix(colNumber, SIZE_MAX);
  // Taking the whole text as one line would add a comma; take it as it is.
  if (b.colNumber > 0) {
    appendRemovingAll(b.matrix.text, data, " ");
    markRows(b, 0);
  }
  finishMatrix(b, rowNumber);
  return std::move(b.matrix);
}

}  // namespace natjoin
