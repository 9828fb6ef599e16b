// Lists of varying length kept in one array: list i is
// items[start[i], start[i + 1]). One allocation serves all lists, so a join
// line of many relations costs a few bytes per relation instead of a vector
// apiece. The lists hold fewer than 2^32 items in all (one per column of a
// join's relations at most): closing a list beyond that throws
// std::bad_alloc, as what does not fit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace natjoin {

// A read-only view of consecutive elements.
template <typename T>
struct Slice {
  const T* first = nullptr;
  const T* last = nullptr;

  const T* begin() const { return first; }
  const T* end() const { return last; }
  std::size_t size() const { return static_cast<std::size_t>(last - first); }
  bool empty() const { return first == last; }
  const T& operator[](std::size_t i) const { return first[i]; }
};

template <typename T>
struct Ragged {
  std::vector<T> items;
  std::vector<uint32_t> start{0};

  // Appends to the last list, which endList closes.
  void push(const T& item) { items.push_back(item); }
  void endList() {
    if (items.size() > UINT32_MAX) throw std::bad_alloc();
    start.push_back(static_cast<uint32_t>(items.size()));
  }
  void reserveLists(std::size_t lists) { start.reserve(lists + 1); }

  std::size_t size() const { return start.size() - 1; }
  Slice<T> operator[](std::size_t i) const {
    return {items.data() + start[i], items.data() + start[i + 1]};
  }
};

}  // namespace natjoin
