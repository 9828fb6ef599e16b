// Pages taken ahead of the writing: a large array that is filled from front
// to back asks the system for the pages it is about to write, a step at a
// time. On the virtual machines measured, a page taken by one call among
// many costs about half of a page taken by a fault on its first write, and
// fresh pages are most of what the reading of a large input waits on
// (doc/engine.md has the figures). What was taken past an array's last
// value is given back once the array is full. Only on Linux, where the
// system can be asked; elsewhere pages come by faults as before.
#pragma once

#include <cstddef>

#include "relation/page_advice.h"

#if defined(__linux__)
#if defined(MADV_POPULATE_WRITE) && !defined(NATJOIN_NO_PAGE_AHEAD)
#define NATJOIN_PAGE_AHEAD 1
#endif
#endif

namespace natjoin {

// Arrays of this much room or more take pages ahead: smaller ones mostly
// reuse memory that the program had before.
constexpr std::size_t kPageAheadFrom = std::size_t{1} << 20;
// The bytes of a step: a growing array takes the step it is writing into
// and the next. Small enough that little is taken past an array's last
// value, large enough to make the calls rare.
constexpr std::size_t kPageAheadStep = std::size_t{64} << 10;
// The bytes that one worker takes at once where many take a block's pages
// together (matrix_morsels.h).
constexpr std::size_t kPageAheadPart = std::size_t{2} << 20;

// Asks that the pages of the `bytes` bytes at `p` be given now, as for a
// write. A request only: where the system refuses, pages come by faults.
inline void takePagesAhead([[maybe_unused]] void* p, [[maybe_unused]] std::size_t bytes) {
#if defined(NATJOIN_PAGE_AHEAD)
  adviseCoveringPages(p, bytes, MADV_POPULATE_WRITE);
#endif
}

// Gives back the pages that lie wholly inside the `bytes` bytes at `p`, as
// an array's room past its last value, taken ahead and never written; the
// room stays the array's, and reads as zeros if written later.
inline void givePagesBack([[maybe_unused]] void* p, [[maybe_unused]] std::size_t bytes) {
#if defined(NATJOIN_PAGE_AHEAD)
  adviseInnerPages(p, bytes, MADV_DONTNEED);
#endif
}

}  // namespace natjoin
