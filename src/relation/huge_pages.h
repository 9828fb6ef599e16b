// Huge pages (2 MiB) for large arrays that are read at random: a random
// read then misses the address cache (TLB) far less often, and the array
// faults in 512 times fewer pages. An array that starts zeroed and is
// written at random as soon as it is made, such as a hash table, comes in
// huge pages from kHugeFrom bytes (where the address cache's reach with
// plain pages is far exceeded); arrays that grow by realloc, such as the
// blocks' text, ask for them from kHugeTextFrom bytes. Only on Linux:
// elsewhere arrays get plain memory. A smaller table takes its plain pages
// at once, ahead of being written (relation/page_ahead.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "relation/page_advice.h"
#include "relation/page_ahead.h"

#if defined(__linux__)
#if !defined(NATJOIN_NO_HUGE_TABLES)
#define NATJOIN_HUGE_TABLES 1
#endif
#if !defined(NATJOIN_NO_HUGE_TEXT)
#define NATJOIN_HUGE_TEXT 1
#endif
#endif

namespace natjoin {

constexpr std::size_t kHugeFrom = std::size_t{16} << 20;
constexpr std::size_t kHugePage = std::size_t{2} << 20;

// Arrays of this many bytes or more that grow by realloc (the blocks'
// text, relation/growing_array.h) ask for huge pages too: rows are read from
// them at random, and at this size the page tables of plain pages no
// longer stay in the cache, so that a missed address costs a walk to memory.
constexpr std::size_t kHugeTextFrom = std::size_t{64} << 20;

// Asks that the pages of the `bytes` bytes at `p`, which malloc, realloc or
// aligned_alloc gave, be huge pages from now on. The range is widened to
// whole plain pages: for a block that malloc maps on its own, that is its
// whole mapping, so the mapping is not split and can still be moved by the
// next realloc. A request only: where the system has no huge page to give,
// the array stays in plain pages; nothing off Linux.
inline void adviseHugePages([[maybe_unused]] void* p, [[maybe_unused]] std::size_t bytes) {
#if defined(__linux__)
  adviseCoveringPages(p, bytes, MADV_HUGEPAGE);
#endif
}

// Whole huge pages, fresh from the system and so all zero, on Linux: the
// mapping is taken one huge page longer and trimmed to start on a huge
// page. Null when the system has no memory to give.
inline void* mapHugePages([[maybe_unused]] std::size_t bytes) {
#if defined(NATJOIN_HUGE_TABLES)
  const std::size_t length = bytes + kHugePage;
  void* mapped = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  const auto first = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t start = (first + kHugePage - 1) / kHugePage * kHugePage;
  if (start > first) munmap(mapped, start - first);
  if (first + length > start + bytes)
    munmap(reinterpret_cast<void*>(start + bytes), first + length - start - bytes);
  adviseHugePages(reinterpret_cast<void*>(start), bytes);
  return reinterpret_cast<void*>(start);
#else
  return nullptr;
#endif
}

// An array of a fixed number of values whose bytes all start as zero, for
// hash tables, which are written at random right after they are made.
// The memory comes zeroed from the system instead of being written with
// zeros first: from kHugeFrom bytes in huge pages, below in plain pages
// from calloc (which writes zeros only over memory it reuses), all taken at
// once from kPageAheadFrom bytes. Moves, does not copy.
template <typename T>
class ZeroedArray {
  static_assert(std::is_trivially_copyable_v<T>, "the values are bytes");

 public:
  ZeroedArray() = default;
  explicit ZeroedArray(std::size_t n) : size_(n) {
    if (n == 0) return;
    if (n > (SIZE_MAX - kHugePage) / sizeof(T)) throw std::bad_alloc();
    huge_ = isHuge(n);
    items_ = static_cast<T*>(huge_ ? mapHugePages(hugeBytes()) : std::calloc(n, sizeof(T)));
    if (items_ == nullptr) throw std::bad_alloc();
    if (!huge_ && n * sizeof(T) >= kPageAheadFrom) takePagesAhead(items_, n * sizeof(T));
  }
  ZeroedArray(ZeroedArray&& other) noexcept { swap(other); }
  ZeroedArray& operator=(ZeroedArray&& other) noexcept {
    ZeroedArray(std::move(other)).swap(*this);
    return *this;
  }
  ZeroedArray(const ZeroedArray&) = delete;
  ZeroedArray& operator=(const ZeroedArray&) = delete;
  ~ZeroedArray() { release(); }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T* data() { return items_; }
  const T* data() const { return items_; }
  T& operator[](std::size_t i) { return items_[i]; }
  const T& operator[](std::size_t i) const { return items_[i]; }
  T* begin() { return items_; }
  T* end() { return items_ + size_; }
  const T* begin() const { return items_; }
  const T* end() const { return items_ + size_; }

 private:
  static bool isHuge([[maybe_unused]] std::size_t n) {
#if defined(NATJOIN_HUGE_TABLES)
    return n >= kHugeFrom / sizeof(T);
#else
    return false;
#endif
  }
  // The mapping of a huge array: whole huge pages.
  std::size_t hugeBytes() const {
    return (size_ * sizeof(T) + kHugePage - 1) / kHugePage * kHugePage;
  }
  void swap(ZeroedArray& other) noexcept {
    std::swap(items_, other.items_);
    std::swap(size_, other.size_);
    std::swap(huge_, other.huge_);
  }
  void release() {
    if (items_ == nullptr) return;
#if defined(NATJOIN_HUGE_TABLES)
    if (huge_) {
      munmap(items_, hugeBytes());
      return;
    }
#endif
    std::free(items_);
  }

  T* items_ = nullptr;
  std::size_t size_ = 0;
  bool huge_ = false;  // mapped whole huge pages, not calloc's
};

}  // namespace natjoin
