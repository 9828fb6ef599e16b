// Room in huge pages for an array that grows: a mapping of whole 2 MiB
// pages that starts on a 2 MiB boundary and asks to be backed by huge
// pages. It grows in place where the addresses after it are free, and is
// otherwise moved to another 2 MiB boundary: the system then moves its
// huge pages whole, by their page-table entries. A move by realloc lands
// on any page and leaves the huge pages split into plain ones, which the
// array's random reads then miss in the address cache (TLB). Linux only
// (kHugeRoomsWork); every call fails elsewhere.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace natjoin {

constexpr std::size_t kHugePage = std::size_t{1} << 21;  // bytes

// `bytes` rounded up to whole huge pages; 0 where that overflows.
inline std::size_t wholeHugePages(std::size_t bytes) {
  if (bytes > SIZE_MAX - (kHugePage - 1)) return 0;
  return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}

#if defined(__linux__) && defined(MREMAP_FIXED)

constexpr bool kHugeRoomsWork = true;

namespace detail {

// Addresses for `bytes` (whole huge pages) on a huge-page boundary, holding
// nothing yet: a larger span is asked for and its ends given back.
inline void* reserveAligned(std::size_t bytes, int prot) {
  const std::size_t span = bytes + kHugePage;
  void* p = mmap(nullptr, span, prot, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  const auto begin = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t aligned = (begin + kHugePage - 1) / kHugePage * kHugePage;
  if (aligned > begin) munmap(p, aligned - begin);
  const std::size_t after = begin + span - (aligned + bytes);
  if (after > 0) munmap(reinterpret_cast<void*>(aligned + bytes), after);
  return reinterpret_cast<void*>(aligned);
}

}  // namespace detail

// A fresh room of `bytes` (whole huge pages), reading as zeros; nullptr
// where the system gives none.
inline void* mapHugeRoom(std::size_t bytes) {
  void* p = detail::reserveAligned(bytes, PROT_READ | PROT_WRITE);
  if (p != nullptr) madvise(p, bytes, MADV_HUGEPAGE);
  return p;
}

// The room `p` of `oldBytes` made `newBytes` (both whole huge pages), its
// bytes kept: in place where it can grow there, else moved to a fresh
// boundary. nullptr where neither is possible; `p` then stays as it was.
inline void* resizeHugeRoom(void* p, std::size_t oldBytes, std::size_t newBytes) {
  if (mremap(p, oldBytes, newBytes, 0) != MAP_FAILED) return p;
  void* target = detail::reserveAligned(newBytes, PROT_NONE);
  if (target == nullptr) return nullptr;
  void* moved = mremap(p, oldBytes, newBytes, MREMAP_MAYMOVE | MREMAP_FIXED, target);
  if (moved == MAP_FAILED) {
    munmap(target, newBytes);
    return nullptr;
  }
  return moved;  // the mapping keeps its request for huge pages
}

inline void unmapHugeRoom(void* p, std::size_t bytes) {
  munmap(p, bytes);
}

#else

constexpr bool kHugeRoomsWork = false;

inline void* mapHugeRoom(std::size_t) {
  return nullptr;
}
inline void* resizeHugeRoom(void*, std::size_t, std::size_t) {
  return nullptr;
}
inline void unmapHugeRoom(void*, std::size_t) {}

#endif

}  // namespace natjoin
