// Where each row of a matrix ends: an offset into its text, rising with the
// rows. The offsets nearly always stay below 4 GB, so each is kept in 4
// bytes, and the rows whose end passes a multiple of 4 GB are listed apart:
// half the memory of one std::size_t per row, which was a fifth of a large
// input's.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "relation/growing_array.h"

namespace natjoin {

class RowEnds {
 public:
  static constexpr std::size_t kBytesPerRow = sizeof(uint32_t);

  std::size_t size() const { return low_.size(); }
  std::size_t capacity() const { return low_.capacity(); }
  // The memory taken, reserved room included.
  std::size_t bytes() const {
    return low_.capacity() * kBytesPerRow + wraps_.capacity() * sizeof(std::size_t);
  }

  // The end of row `r` (r < size()).
  std::size_t operator[](std::size_t r) const {
    const uint64_t low = low_[r];
    if (wraps_.empty()) return static_cast<std::size_t>(low);
    return static_cast<std::size_t>(low | highOf(r) << 32);
  }

  // Appends the end of the next row: never before the last one.
  void push_back(std::size_t end) {
    for (uint64_t high = uint64_t{end} >> 32; high > wraps_.size();)
      wraps_.push_back(low_.size());
    low_.push_back(static_cast<uint32_t>(end));
  }
  // `n` rows ending at `end`.
  void assign(std::size_t n, std::size_t end) {
    clear();
    reserve(n);
    for (std::size_t r = 0; r < n; ++r)
      push_back(end);
  }
  void reserve(std::size_t n) { low_.reserve(n); }
  // Keeps the first `n` rows (n <= size()).
  void truncate(std::size_t n) {
    low_.resize(n);
    while (!wraps_.empty() && wraps_.back() >= n)
      wraps_.pop_back();
  }
  void clear() {
    low_.clear();
    wraps_.clear();
  }
  void shrink_to_fit() {
    low_.shrink_to_fit();
    wraps_.shrink_to_fit();
  }

  // The first row that ends at or after `end`, or size().
  std::size_t lowerBound(std::size_t end) const {
    std::size_t first = 0;
    for (std::size_t count = size(); count > 0;) {
      const std::size_t half = count / 2;
      if ((*this)[first + half] < end) {
        first += half + 1;
        count -= half + 1;
      } else {
        count = half;
      }
    }
    return first;
  }

 private:
  // The high half of row `r`'s end: how many times the ends up to it passed
  // a multiple of 4 GB.
  uint64_t highOf(std::size_t r) const {
    return static_cast<uint64_t>(std::upper_bound(wraps_.begin(), wraps_.end(), r) -
                                 wraps_.begin());
  }

  GrowingArray<uint32_t> low_;      // each end's low 32 bits
  std::vector<std::size_t> wraps_;  // a row, once for each multiple of 4 GB its end passes
};

}  // namespace natjoin
