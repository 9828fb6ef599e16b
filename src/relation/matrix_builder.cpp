#include "relation/matrix_builder.h"

#include <algorithm>

#include "relation/plain_line.h"
#include "text/byte_chunk.h"
#include "text/slip_bytes.h"

namespace natjoin {

namespace {

bool refuse(MatrixBuilder& b) {
  b.tooLarge = true;
  return false;
}

// The room kept past a line of `extra` bytes: a line cut by chunks
// (appendValues) stores whole chunks, up to kChunkBytes past its text, so
// room for them is kept too, though not counted against the limit. Only for
// such lines: a block of one short line keeps no spare bytes.
std::size_t storeRoomFor(std::size_t extra) {
  return extra > kChunkBytes ? kChunkBytes : 0;
}

// Makes room for `extra` more bytes of text (a line and its comma),
// doubling as a string does but never past the limit.
bool reserveText(MatrixBuilder& b, std::size_t extra) {
  GrowingArray<char>& text = b.matrix.text;
  const std::size_t storeRoom = storeRoomFor(extra);
  if (text.capacity() - text.size() < extra + storeRoom) {
    const std::size_t needed = text.size() + extra;
    const std::size_t other = b.matrix.rows.bytes();
    if (needed > b.byteLimit || other > b.byteLimit - needed) return refuse(b);
    text.reserve(std::min(std::max(needed, 2 * text.capacity()), b.byteLimit - other) + storeRoom);
  }
  text.readyToWrite(text.size() + extra + storeRoom);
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

// The marks, 8 bytes per 32 rows, are copied quickly. A large text gives
// back the pages it took ahead of writes that did not come.
void giveBackSpare(Matrix& m) {
  giveBackSpare(m.text, m.text.capacity(), 64);
  m.text.givePagesAhead();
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

#if defined(NATJOIN_BYTE_CHUNKS)
// What a line's cutting carries from one chunk to the next.
struct LineScan {
  bool afterRemoved = false;  // the last byte was a removed blank
  bool commaBefore = true;    // the last byte was a comma, or the line starts
  bool pendingBlank = false;  // a removed blank ended the chunk, not after a comma
  bool innerBlank = false;
};

// The blanks that the scan rule removes: each one unless the byte before
// it was a removed blank, so of a run of blanks every other one goes, from
// the first. `afterRemoved`: the byte before the chunk was a removed blank.
uint32_t removedBlanks(uint32_t blanks, bool afterRemoved) {
  if ((blanks & (blanks << 1 | uint32_t{afterRemoved})) == 0)
    return blanks;  // none follows a blank
  uint32_t removed = 0;
  for (uint32_t rest = blanks; rest != 0; rest &= rest - 1) {
    const uint32_t bit = rest & (~rest + 1);
    const bool kept = bit == 1 ? afterRemoved : (removed & (bit >> 1)) != 0;
    if (!kept) removed |= bit;
  }
  return removed;
}

// Notes whether a blank of the chunk's `n` bytes stood inside a value (one
// kept after a removed one, or a removed one with no comma, line start or
// line end beside it) and returns the blanks removed.
uint32_t scanBlanks(LineScan& s, const ByteChunk& c, std::size_t n, bool lastChunk) {
  s.innerBlank |= s.pendingBlank && !(c.commas & 1);
  const uint32_t removed = removedBlanks(c.blanks, s.afterRemoved);
  const uint32_t top = uint32_t{1} << (n - 1);
  const uint32_t apart = removed & ~(c.commas << 1 | uint32_t{s.commaBefore});
  s.innerBlank |= (c.blanks & ~removed) != 0 || (apart & ~(c.commas >> 1) & (top - 1)) != 0;
  s.pendingBlank = !lastChunk && (apart & top) != 0;
  s.afterRemoved = (removed & top) != 0;
  return removed;
}

// appendBytes sixteen bytes at a time: each chunk's blanks and commas
// found as masks, the chunk stored without the removed blanks, its commas
// noted by their bits. What one chunk tells the next is in LineScan.
bool appendChunks(MatrixBuilder& b, std::string_view values, bool removeBlanks) {
  GrowingArray<char>& text = b.matrix.text;
  text.reserve(text.size() + values.size() + kChunkBytes);  // a guard: the callers made room
  char* const base = text.data();
  std::size_t size = text.size();
  LineScan s;
  uint32_t slips = 0;
  std::size_t commas = 0;
  bool ok = true;
  for (std::size_t i = 0; i < values.size() && ok; i += kChunkBytes) {
    const std::size_t n = std::min(kChunkBytes, values.size() - i);
    ByteChunk c = loadChunk(values.data() + i, n);
    slips |= c.slips;
    const bool endsInComma = (c.commas >> (n - 1)) & 1;
    const uint32_t removed = removeBlanks && (c.blanks | s.pendingBlank)
                                 ? scanBlanks(s, c, n, i + n == values.size())
                                 : 0;
    s.commaBefore = endsInComma;
    if (removed == 0) s.afterRemoved = false;
    const std::size_t kept = storeWithout(base + size, c, n, removed);
    for (uint32_t m = c.commas; m != 0 && ok; m &= m - 1) {
      ++commas;
      ok = noteComma(b, size + static_cast<std::size_t>(__builtin_ctz(m)) + 1);
    }
    size += kept;
  }
  text.resize(size);
  b.lineCommas = commas;
  b.lineInnerBlank = s.innerBlank;
  b.lineSlipBytes = slips != 0;
  return ok;
}
#endif

// appendBytes, by chunks for a line of a chunk or more: on shorter lines
// the chunk's set-up costs more than the byte loop.
bool appendValues(MatrixBuilder& b, std::string_view values, bool removeBlanks) {
#if defined(NATJOIN_BYTE_CHUNKS)
  if (values.size() >= kChunkBytes) return appendChunks(b, values, removeBlanks);
#endif
  return appendBytes(b, values, removeBlanks);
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
    const char* next = cutPlainLine(in, cut, b.colNumber);
    if (next == nullptr) break;
    const auto extra = static_cast<std::size_t>(next - in);
    if (capacity - static_cast<std::size_t>(out - base) < extra + storeRoomFor(extra)) break;
    out = cut;
    in = next;
    b.matrix.rows.endRow(static_cast<std::size_t>(out - base));
  }
  t.resize(static_cast<std::size_t>(out - base));
  taken.bytes = static_cast<std::size_t>(in - piece.data());
  return taken;
}

// Whether the cells so far are short, as most of a row's cells are numbers
// or short names: a line of long cells is cut faster by chunks
// (appendChunks), whose vector compares pass over a long cell's bytes at
// once.
bool cellsAreShort(const MatrixBuilder& b) {
#if defined(NATJOIN_BYTE_CHUNKS)
  const std::size_t cells = b.matrix.rows.rows() * static_cast<std::size_t>(b.colNumber);
  return b.matrix.text.size() / kChunkBytes < cells;
#else
  (void)b;
  return true;
#endif
}

}  // namespace

std::string_view plainPiece(const MatrixBuilder& b, std::string_view text, std::size_t spare) {
#if defined(NATJOIN_NO_PLAIN_LINES)
  return {};  // every line is cut one by one
#endif
  if (b.tooLarge || b.colNumber == 0 || b.cellsInRow != 0) return {};
  const GrowingArray<char>& t = b.matrix.text;
  const std::size_t room = t.capacity() - t.size();
  if (room <= spare) return {};
  const std::string_view piece = text.substr(0, room - spare);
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
  if (!cellsAreShort(b)) return {};
  const std::string_view piece = plainPiece(b, text, 0);
  if (piece.empty()) return {};
  b.matrix.text.readyToWrite(b.matrix.text.size() + piece.size());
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
  if (!appendValues(b, line, true)) return false;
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
    m.text.reserve(m.text.size() + missing + kChunkBytes);
    const std::string commas(std::min<std::size_t>(missing, 4096), ',');
    for (std::size_t left = missing; left > 0;) {
      const std::size_t step = std::min(left, commas.size());
      appendValues(b, std::string_view(commas).substr(0, step), false);
      left -= step;
    }
  }
  giveBackSpare(m);
  return true;
}

}  // namespace natjoin
