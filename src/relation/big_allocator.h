// An allocator for the large arrays of a run (cells, row ends, indexes).
//
// Arrays of 2 MiB and more are mapped directly and, on Linux, marked for
// transparent huge pages: a large array then costs one page fault per 2 MiB
// instead of one per 4 KiB, which on virtual machines is a good part of the
// time spent reading a large input. Smaller arrays come from the ordinary
// heap. Elsewhere it is std::allocator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace natjoin {

template <typename T>
struct BigAllocator {
  using value_type = T;

  BigAllocator() = default;
  template <typename U>
  BigAllocator(const BigAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
#if defined(__linux__)
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    const std::size_t bytes = n * sizeof(T);
    if (bytes >= kMapped) return static_cast<T*>(mapAligned(bytes));
#endif
    return std::allocator<T>().allocate(n);
  }

  void deallocate(T* p, std::size_t n) noexcept {
#if defined(__linux__)
    if (n * sizeof(T) >= kMapped) {
      munmap(p, n * sizeof(T));
      return;
    }
#endif
    std::allocator<T>().deallocate(p, n);
  }

  static constexpr std::size_t kMapped = std::size_t{2} << 20;

#if defined(__linux__)
  // Huge pages cover only 2 MiB-aligned stretches, so the mapping is aligned.
  static void* mapAligned(std::size_t bytes) {
    const std::size_t padded = bytes + kMapped;
    void* raw = mmap(nullptr, padded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + kMapped - 1) & ~(std::uintptr_t{kMapped} - 1);
    if (aligned > start) munmap(raw, aligned - start);
    const std::uintptr_t tail = aligned + bytes;
    if (start + padded > tail) munmap(reinterpret_cast<void*>(tail), start + padded - tail);
    madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
  }
#endif
};

// Hands the whole pages inside [p, p + bytes) of a mapped array back to the
// system: their contents become zeros and stop counting as resident. For
// arrays being emptied piece by piece; elsewhere it does nothing.
inline void releasePages([[maybe_unused]] void* p, [[maybe_unused]] std::size_t bytes) {
#if defined(__linux__)
  constexpr std::uintptr_t kPage = 4096;
  const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(p) + kPage - 1) & ~(kPage - 1);
  const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(kPage - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
#endif
}

template <typename T, typename U>
bool operator==(const BigAllocator<T>&, const BigAllocator<U>&) {
  return true;
}
template <typename T, typename U>
bool operator!=(const BigAllocator<T>&, const BigAllocator<U>&) {
  return false;
}

using BigString = std::basic_string<char, std::char_traits<char>, BigAllocator<char>>;
template <typename T>
using BigVector = std::vector<T, BigAllocator<T>>;

}  // namespace natjoin
