// Huge pages (2 MiB) for large arrays that are read at random: a random
// read then misses the address cache (TLB) far less often, and the array
// faults in 512 times fewer pages. An allocator for arrays that are written
// whole as soon as they are made, such as hash tables (from kHugeFrom
// bytes, where the address cache's reach with plain pages is far exceeded),
// and the size from which arrays that grow, such as the blocks' text, move
// to a room of huge pages of their own (kHugeTextFrom, relation/huge_room.h).
// Only on Linux: elsewhere arrays get plain memory. A smaller table takes
// its plain pages at once, ahead of being written (relation/page_ahead.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>

#include "relation/huge_room.h"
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

// Arrays of this many bytes or more that grow (the blocks' text,
// relation/growing_array.h) live in huge pages too: rows are read from them
// at random, and one huge page is far cheaper to take than its 512 plain
// ones (doc/engine.md has the figures).
constexpr std::size_t kHugeTextFrom = std::size_t{2} << 20;

// Asks that the pages of the `bytes` bytes at `p`, which aligned_alloc
// gave, be huge pages from now on. The range is widened to whole plain
// pages. A request only: where the system has no huge page to give, the
// array stays in plain pages; nothing off Linux.
inline void adviseHugePages([[maybe_unused]] void* p, [[maybe_unused]] std::size_t bytes) {
#if defined(__linux__)
  adviseCoveringPages(p, bytes, MADV_HUGEPAGE);
#endif
}

template <typename T>
struct HugePages {
  using value_type = T;

  HugePages() = default;
  template <typename U>
  HugePages(const HugePages<U>&) {}  // allocators convert between element types

  T* allocate(std::size_t n) {
    if (!isLarge(n)) return allocatePlain(n);
#if defined(NATJOIN_HUGE_TABLES)
    void* p = std::aligned_alloc(kHugePage, rounded(n));
    if (p == nullptr) throw std::bad_alloc();
    adviseHugePages(p, rounded(n));
    return static_cast<T*>(p);
#else
    return allocatePlain(n);
#endif
  }
  void deallocate(T* p, std::size_t n) {
#if defined(NATJOIN_HUGE_TABLES)
    if (isLarge(n)) return std::free(p);
#endif
    std::allocator<T>().deallocate(p, n);
  }

  // An element made without a value is left as the memory holds it: a
  // table is written whole, by the workers that build it, right after it
  // is made (resize, then write).
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }

  template <typename U>
  bool operator==(const HugePages<U>&) const {
    return true;
  }
  template <typename U>
  bool operator!=(const HugePages<U>&) const {
    return false;
  }

 private:
  // Plain pages, taken ahead of the writing that follows.
  static T* allocatePlain(std::size_t n) {
    T* p = std::allocator<T>().allocate(n);
    if (n * sizeof(T) >= kPageAheadFrom) takePagesAhead(p, n * sizeof(T));
    return p;
  }
  static bool isLarge(std::size_t n) {
    return n >= kHugeFrom / sizeof(T);
  }
  // Whole huge pages, as aligned_alloc asks for a multiple of the alignment.
  static std::size_t rounded(std::size_t n) {
    if (n > (SIZE_MAX - kHugePage) / sizeof(T)) throw std::bad_alloc();
    return wholeHugePages(n * sizeof(T));
  }
};

}  // namespace natjoin
