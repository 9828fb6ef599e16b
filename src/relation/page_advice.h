// Advice to the system about the pages under a range of bytes, the range
// rounded to whole 4 KiB pages: outward, to cover every page the bytes
// touch, or inward, to cover only the pages they hold whole. Advice is a
// request: where the system refuses it, nothing changes. Linux only.
#pragma once

#if defined(__linux__)
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

namespace natjoin {

constexpr std::uintptr_t kPlainPage = 4096;

// Advises the pages that the `bytes` bytes at `p` touch.
inline void adviseCoveringPages(void* p, std::size_t bytes, int advice) {
  const auto begin = reinterpret_cast<std::uintptr_t>(p) / kPlainPage * kPlainPage;
  const auto end =
      (reinterpret_cast<std::uintptr_t>(p) + bytes + kPlainPage - 1) / kPlainPage * kPlainPage;
  madvise(reinterpret_cast<void*>(begin), end - begin, advice);
}

// Advises the pages that lie wholly inside the `bytes` bytes at `p`.
inline void adviseInnerPages(void* p, std::size_t bytes, int advice) {
  const auto begin =
      (reinterpret_cast<std::uintptr_t>(p) + kPlainPage - 1) / kPlainPage * kPlainPage;
  const auto end = (reinterpret_cast<std::uintptr_t>(p) + bytes) / kPlainPage * kPlainPage;
  if (begin < end) madvise(reinterpret_cast<void*>(begin), end - begin, advice);
}

}  // namespace natjoin
#endif
