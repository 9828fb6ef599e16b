#include "relation/matrix_builder.h"

#include <algorithm>

#include "relation/plain_line.h"
#include "text/slip_bytes.h"

namespace natjoin {

namespace {

bool refuse(MatrixBuilder& b) {
  b.tooLarge = true;
  return false;
}

// Makes room for `extra` more bytes of text (a line and its comma),
// doubling as a string does but never past the limit.
bool reserveText(MatrixBuilder& b, std::size_t extra) {
  GrowingArray<char>& text = b.matrix.text;
  if (text.capacity() - text.size() < extra) {
    const std::size_t needed = text.size() + extra;
    const std::size_t other = b.matrix.rows.bytes();
    if (needed > b.byteLimit || other > b.byteLimit - needed) return refuse(b);
    text.reserve(std::min(std::max(needed, 2 * text.capacity()), b.byteLimit - other));
  }
  return true;
}

// Whether the marks may double to take one more, within the limit.
bool marksMayGrow(const MatrixBuilder& b) {
  const std::size_t text = b.matrix.text.capacity();
  const std::size_t wanted = 2 * b.matrix.rows.bytes() + sizeof(uint64_t);
  return text <= b.byteLimit && wanted <= b.byteLimit - text;
}

bool roomForMark(MatrixBuilder& b) {
  return marksMayGrow(b) || refuse(b);
}

// Doubling leaves up to half of each array unused; a small block keeps at
// most an eighth of its size spare, so many small blocks do not hold many
// buffers of spare room. A large array is left as it is: it comes straight
// from the system, which gives memory only to the pages written, so its
// spare room costs address space but no memory, while shrinking would hold
// the array twice as it copies it.
constexpr std::size_t kLargeArray = std::size_t{1} << 20;

template <typename Array>
void giveBackSpare(Array& a, std::size_t bytes, std::size_t slack) {
  if (bytes < kLargeArray && a.capacity() - a.size() > a.size() / 8 + slack) a.shrink_to_fit();
}

// The marks, 8 bytes per 32 rows, are copied quickly.
void giveBackSpare(Matrix& m) {
  giveBackSpare(m.text, m.text.capacity(), 64);
  m.rows.shrinkToFit();
}

// Notes a comma that ends the text at `end`: after every colNumber-th one a
// row is complete.
bool noteComma(MatrixBuilder& b, std::size_t end) {
  if (++b.cellsInRow < b.colNumber) return true;
  b.cellsInRow = 0;
  if (b.matrix.rows.growsAtNextRow() && !roomForMark(b)) return false;
  b.matrix.rows.endRow(end);
  return true;
}

// Appends `values` to the text, without blanks when `removeBlanks` (a blank
// goes and the character after it is kept unexamined, so of two adjacent
// blanks one stays), and ends a row after every colNumber-th comma; notes
// the line's commas, inner blanks and slip bytes. The caller has made room
// for `values`.
bool appendBytes(MatrixBuilder& b, std::string_view values, bool removeBlanks) {
  GrowingArray<char>& text = b.matrix.text;
  const std::size_t start = text.size();
  text.resize(start + values.size());
  char* const base = text.data();
  char* out = base + start;
  bool ok = true;
  bool innerBlank = false;
  std::size_t commas = 0;
  const char* const begin = values.data();
  unsigned char seen = 0;  // the classes of all bytes
  for (const char* in = begin, *end = in + values.size(); in != end;) {
    char c = *in++;
    unsigned char cls = byteClass(c);
    seen |= cls;
    *out++ = c;
    if (!(cls & (kBlank | kComma))) continue;
    if (cls & kBlank) {
      if (!removeBlanks) continue;
      --out;  // the blank goes
      if (in == end) break;
      c = *in++;
      cls = byteClass(c);
      seen |= cls;
      *out++ = c;
      // The blank stood at in - 2, between in[-3] (if any) and c.
      const bool besideComma = (c == ',') | (in - 3 < begin) | (in[-3 + (in - 3 < begin)] == ',');
      innerBlank |= (c == ' ') | !besideComma;
      if (c != ',') continue;
    }
    ++commas;
    ok = noteComma(b, static_cast<std::size_t>(out - base));
    if (!ok) break;
  }
  text.resize(static_cast<std::size_t>(out - base));
  b.lineCommas = commas;
  b.lineInnerBlank = innerBlank;
  b.lineSlipBytes = (seen & kSlip) != 0;
  return ok;
}

// addPlainLines on `piece`, whole lines that fit the text's room. A line
// is taken only where reserveText would not have grown the text for it, so
// that the text grows at the same lines, to the same room, as line by line,
// and the byte limit stops the reading at the same line.
PlainLines cutPlainLines(MatrixBuilder& b, std::string_view piece, std::size_t mostLines) {
  PlainLines taken;
  GrowingArray<char>& t = b.matrix.text;
  const std::size_t start = t.size();
  const std::size_t capacity = t.capacity();
  t.resize(start + piece.size());  // a plain line's cells take no more than its bytes
  char* const base = t.data();
  char* out = base + start;
  const char* in = piece.data();
  const char* const end = in + piece.size();
  for (; in != end && taken.lines < mostLines; ++taken.lines) {
    if (b.matrix.rows.growsAtNextRow() && !marksMayGrow(b)) break;
    char* cut = out;
    const char* next = cutPlainLineOf(in, end, cut, b.colNumber);
    if (next == nullptr) break;
    const auto extra = static_cast<std::size_t>(next - in);
    if (capacity - static_cast<std::size_t>(out - base) < extra) break;
    out = cut;
    in = next;
    b.matrix.rows.endRow(static_cast<std::size_t>(out - base));
  }
  t.resize(static_cast<std::size_t>(out - base));
  taken.bytes = static_cast<std::size_t>(in - piece.data());
  return taken;
}

}  // namespace

std::string_view plainPiece(const MatrixBuilder& b, std::string_view text) {
#if defined(NATJOIN_NO_PLAIN_LINES)
  return {};  // every line is cut one by one
#endif
  if (b.tooLarge || b.colNumber == 0 || b.cellsInRow != 0) return {};
  const GrowingArray<char>& t = b.matrix.text;
  const std::string_view piece = text.substr(0, t.capacity() - t.size());
  return piece.substr(0, piece.rfind('\n') + 1);  // whole lines only; none when npos
}

bool reserveMarks(MatrixBuilder& b, std::size_t rows) {
  const std::size_t wanted = (b.matrix.rows.rows() + rows) / RowMarks::kRowsPerMark;
  if (wanted <= b.matrix.rows.capacity()) return true;
  const std::size_t text = b.matrix.text.capacity();
  if (text > b.byteLimit || wanted > (b.byteLimit - text) / sizeof(uint64_t)) return false;
  b.matrix.rows.reserve(std::max(wanted, 2 * b.matrix.rows.capacity()));
  return true;
}

PlainLines addPlainLines(MatrixBuilder& b, std::string_view text, std::size_t mostLines) {
  const std::string_view piece = plainPiece(b, text);
  if (piece.empty()) return {};
  return cutPlainLines(b, piece, mostLines);
}

MatrixBuilder startMatrix(int32_t colNumber, std::size_t byteLimit) {
  MatrixBuilder b;
  b.colNumber = std::max<int32_t>(colNumber, 0);
  b.byteLimit = byteLimit;
  return b;
}

bool addDataLine(MatrixBuilder& b, std::string_view line) {
  if (b.tooLarge) return false;
  // Without columns no value is ever a cell.
  if (b.colNumber == 0) {
    b.lineCommas = static_cast<std::size_t>(std::count(line.begin(), line.end(), ','));
    b.lineInnerBlank = line.find(' ') != std::string_view::npos;
    b.lineSlipBytes = holdsSlipBytes(line);
    return true;
  }
  if (!reserveText(b, line.size() + 1)) return false;
  if (!appendBytes(b, line, true)) return false;
  b.matrix.text.push_back(',');
  return noteComma(b, b.matrix.text.size());
}

bool finishMatrix(MatrixBuilder& b, int32_t rowNumber) {
  if (b.tooLarge) return false;
  Matrix& m = b.matrix;
  const std::size_t rows = static_cast<std::size_t>(std::max<int32_t>(rowNumber, 0));
  if (b.colNumber == 0) {
    m.text.clear();
    m.rows.assignEmpty(rows);
  } else if (m.rows.rows() >= rows) {
    m.text.resize(rowStartIn(m, b.colNumber, rows));
    m.rows.truncate(rows);
  } else {
    // Characters after the last comma never form a cell; missing cells are empty.
    const std::size_t lastComma = viewOf(m.text).rfind(',');
    m.text.resize(lastComma == std::string_view::npos ? 0 : lastComma + 1);
    const std::size_t missing = (rows - m.rows.rows()) * static_cast<std::size_t>(b.colNumber) -
                                static_cast<std::size_t>(b.cellsInRow);
    if (m.text.size() + missing + m.rows.bytes() > b.byteLimit) return refuse(b);
    m.text.reserve(m.text.size() + missing);
    const std::string commas(std::min<std::size_t>(missing, 4096), ',');
    for (std::size_t left = missing; left > 0;) {
      const std::size_t step = std::min(left, commas.size());
      appendBytes(b, std::string_view(commas).substr(0, step), false);
      left -= step;
    }
  }
  giveBackSpare(m);
  return true;
}

}  // namespace natjoin
