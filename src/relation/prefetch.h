// A hint to start loading memory that will be read soon, so that several
// cache misses overlap instead of following one another.
#pragma once

namespace natjoin {

// Asks the processor to start loading the cache line at `p`; a hint only.
inline void prefetch([[maybe_unused]] const void* p) {
#if (defined(__GNUC__) || defined(__clang__)) && !defined(NATJOIN_NO_PREFETCH)
  __builtin_prefetch(p);
#endif
}

}  // namespace natjoin
