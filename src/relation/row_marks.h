// Where the rows of a matrix start, kept for every kRowsPerMark-th row
// only. Every row holds exactly colNumber cells, each followed by a comma,
// so the rows between two marks are found by counting commas from the mark
// before them: 8 bytes per 32 rows instead of an offset per row, which was
// a sixth of a large input's memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace natjoin {

class RowMarks {
 public:
  static constexpr std::size_t kRowsPerMark = 32;

  std::size_t rows() const { return rows_; }
  // The memory taken, reserved room included.
  std::size_t bytes() const { return marks_.capacity() * sizeof(uint64_t); }

  // Whether the next endRow adds a mark to full storage.
  bool growsAtNextRow() const {
    return (rows_ + 1) % kRowsPerMark == 0 && marks_.size() == marks_.capacity();
  }
  // Notes one more row, ending at `end` in the text: the next row's start.
  void endRow(std::size_t end) {
    if (++rows_ % kRowsPerMark == 0) marks_.push_back(end);
  }

  // Where the marked row at or before row `r` starts: row r - rowsPast(r).
  std::size_t markBefore(std::size_t r) const {
    const std::size_t k = r / kRowsPerMark;
    return k == 0 ? 0 : static_cast<std::size_t>(marks_[k - 1]);
  }
  static std::size_t rowsPast(std::size_t r) { return r % kRowsPerMark; }

  // Keeps the first `rows` rows (rows <= rows()).
  void truncate(std::size_t rows) {
    rows_ = rows;
    marks_.resize(rows / kRowsPerMark);
  }
  // `rows` rows without cells, all starting at 0.
  void assignEmpty(std::size_t rows) {
    rows_ = rows;
    marks_.assign(rows / kRowsPerMark, 0);
  }
  void shrinkToFit() { marks_.shrink_to_fit(); }
  // Marks kept without growing, and room for `marks` of them.
  std::size_t capacity() const { return marks_.capacity(); }
  void reserve(std::size_t marks) { marks_.reserve(marks); }
  // Notes `n` more rows at once; endOf(j) is where the j-th of them ends,
  // asked only of the rows that take a mark, in order.
  template <typename EndOf>
  void endRows(std::size_t n, EndOf endOf) {
    for (std::size_t j = kRowsPerMark - 1 - rows_ % kRowsPerMark; j < n; j += kRowsPerMark)
      marks_.push_back(endOf(j));
    rows_ += n;
  }

 private:
  std::vector<uint64_t> marks_;  // marks_[k] is where row (k + 1) * kRowsPerMark starts
  std::size_t rows_ = 0;
};

}  // namespace natjoin
