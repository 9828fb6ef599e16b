// The relation record and the storage of its cells.
//
// A relation's cells live in one Matrix: every cell followed by one comma,
// row after row, so a row is itself a comma-terminated list of exactly
// colNumber cells and a cell never holds a comma. Arrays are immutable once
// built and shared: copying a Tabla copies its name and counts and refers to
// the same column array and matrix, so copies are cheap whatever the size,
// and an array lives as long as some record refers to it.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "relation/growing_array.h"
#include "relation/ragged.h"
#include "relation/row_marks.h"
#include "text/column_name.h"
#include "text/find_comma.h"
#include "text/short_text.h"

namespace natjoin {

using Cells = std::vector<std::string_view>;

struct Matrix {
  GrowingArray<char> text;  // all cells, each followed by ','
  RowMarks rows;            // how many rows, and where every 32nd starts
};

// Where row `r` (r <= rows) of a matrix of `colNumber` cells per row
// starts: its mark, then the rows after the mark skipped by their commas.
inline std::size_t rowStartIn(const Matrix& m, int32_t colNumber, std::size_t r) {
  const std::size_t mark = m.rows.markBefore(r);
  const char* text = m.text.data();
  const std::size_t cells = RowMarks::rowsPast(r) * static_cast<std::size_t>(colNumber);
  if (cells == 0) return mark;
  return static_cast<std::size_t>(skipCells(text + mark, text + m.text.size(), cells) - text);
}

// The arrays of one relation, in one allocation with the number of
// references to them.
struct RelationArrays {
  std::vector<ColumnName> columns;
  Matrix matrix;
  mutable std::atomic<int32_t> references{0};
};

void retainArrays(const RelationArrays* arrays) noexcept;
void releaseArrays(const RelationArrays* arrays) noexcept;  // the last one frees them

// A counted reference to one of a relation's arrays, as a std::shared_ptr
// aliasing the member would be, in 8 bytes instead of 16: a join line of a
// million names keeps a million records, most of them never filled. Copies
// may live on other threads (the count is atomic).
template <class T, T RelationArrays::*kMember>
class ArrayRef {
 public:
  ArrayRef() noexcept = default;
  ArrayRef(std::nullptr_t) noexcept {}  // NOLINT: as a null pointer converts
  explicit ArrayRef(const RelationArrays* arrays) noexcept : arrays_(arrays) {
    retainArrays(arrays_);
  }
  ArrayRef(const ArrayRef& other) noexcept : ArrayRef(other.arrays_) {}
  ArrayRef(ArrayRef&& other) noexcept : arrays_(std::exchange(other.arrays_, nullptr)) {}
  ArrayRef& operator=(ArrayRef other) noexcept {
    std::swap(arrays_, other.arrays_);
    return *this;
  }
  ~ArrayRef() { releaseArrays(arrays_); }

  const T* get() const noexcept { return arrays_ == nullptr ? nullptr : &(arrays_->*kMember); }
  const T& operator*() const noexcept { return arrays_->*kMember; }
  const T* operator->() const noexcept { return &(arrays_->*kMember); }
  explicit operator bool() const noexcept { return arrays_ != nullptr; }

  friend bool operator==(const ArrayRef& a, const ArrayRef& b) { return a.arrays_ == b.arrays_; }
  friend bool operator!=(const ArrayRef& a, const ArrayRef& b) { return !(a == b); }

 private:
  const RelationArrays* arrays_ = nullptr;
};

struct Tabla {
  ShortText name;
  int32_t colNumber = 0;
  int32_t rowNumber = 0;
  ArrayRef<std::vector<ColumnName>, &RelationArrays::columns> columns;
  ArrayRef<Matrix, &RelationArrays::matrix> matrix;
};

// The column definition at position `c` (0 <= c < colNumber).
const ColumnName& columnAt(const Tabla& t, int32_t c);

// Where a row's text starts in its matrix.
using RowStart = uint64_t;

inline RowStart rowStart(const Tabla& t, int32_t r) {
  return rowStartIn(*t.matrix, t.colNumber, static_cast<std::size_t>(r));
}

// Where the row that starts at `start` ends: past its colNumber-th comma.
inline RowStart rowEnd(const Tabla& t, RowStart start) {
  const char* text = t.matrix->text.data();
  const char* end = text + t.matrix->text.size();
  return static_cast<RowStart>(skipCells(text + start, end, static_cast<std::size_t>(t.colNumber)) -
                               text);
}

// How the join names row `r`: where its text starts, which grows with the
// row number. Rows without cells all start at 0, so they are named by their
// number; rowFrom gives such a name the empty text.
inline RowStart rowName(const Tabla& t, int32_t r) {
  return t.colNumber == 0 ? static_cast<RowStart>(r) : rowStart(t, r);
}

// Row `r` (0 <= r < rowNumber) as its comma-terminated list of cells: a
// view into the matrix. Finding a row by its number counts up to 31 rows'
// commas; RowCursor reads rows in order at the cost of their own commas.
inline std::string_view rowAt(const Tabla& t, int32_t r) {
  const std::size_t begin = rowStart(t, r);
  return std::string_view(t.matrix->text.data() + begin, rowEnd(t, begin) - begin);
}

// Reads the rows of `t` in order from row `r`: a row's end, found by
// counting its commas, is the next row's start.
class RowCursor {
 public:
  RowCursor(const Tabla& t, int32_t r) : t_(&t), number_(r) {
    if (!t.matrix) return;  // a record without rows
    start_ = rowStart(t, r);
    end_ = rowEnd(t, start_);
  }

  int32_t number() const { return number_; }
  RowStart start() const { return start_; }
  // rowName of the current row.
  RowStart name() const { return t_->colNumber == 0 ? static_cast<RowStart>(number_) : start_; }
  // The current row as rowAt gives it.
  std::string_view row() const {
    return std::string_view(t_->matrix->text.data() + start_, end_ - start_);
  }
  void next() {
    ++number_;
    start_ = end_;
    end_ = rowEnd(*t_, start_);
  }

 private:
  const Tabla* t_;
  int32_t number_;
  RowStart start_ = 0, end_ = 0;
};

// The text from the row named `start` (see rowName) to the end of the matrix:
// popCell, cellOf and appendCellsAt read the row's cells from it as from
// rowAt, without the row's end being looked up.
inline std::string_view rowFrom(const Tabla& t, RowStart start) {
  const GrowingArray<char>& text = t.matrix->text;
  start = std::min<RowStart>(start, text.size());
  return std::string_view(text.data() + start, text.size() - start);
}

// The cells of row `r` (0 <= r < rowNumber) into `cells` (its storage is
// reused).
void cellsAt(const Tabla& t, int32_t r, Cells& cells);

// Takes the cell before the first comma of `rest` and drops it and its comma
// from `rest`. For a row from rowAt, colNumber calls yield its cells in order.
//   rest = "1,x,";  popCell(rest) == "1" and rest == "x,"
inline std::string_view popCell(std::string_view& rest) {
  const char* begin = rest.data();
  const char* comma = findComma(begin, begin + rest.size());
  const std::string_view cell(begin, static_cast<std::size_t>(comma - begin));
  rest.remove_prefix(std::min(cell.size() + 1, rest.size()));
  return cell;
}

// Cell `c` of a comma-terminated row.
inline std::string_view cellOf(std::string_view row, int32_t c) {
  for (; c > 0; --c)
    popCell(row);
  return popCell(row);
}

// Appends the cells of `row` at the positions `cols` to `out`: found one by
// one when they are few, from one split of the row's first cells (into
// `scratch`) when they are many, so that the cost stays linear in the row.
void appendCellsAt(std::string_view row, Slice<int32_t> cols, Cells& out, Cells& scratch);

// Fills `cells` with the cells of `row` (reusing its storage).
void splitInto(std::string_view row, Cells& cells);

// Appends one row of cells to a matrix under construction.
void appendRow(Matrix& m, const Cells& cells);

// The relation `name` of `columns` whose rows are those of `matrix`; the
// one place where a relation record is put together.
Tabla makeRelation(ShortText name, std::vector<ColumnName> columns, Matrix matrix);

}  // namespace natjoin
