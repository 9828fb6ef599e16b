// A hint to start loading memory that will be read soon, so that several
// cache misses overlap instead of following one another.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace natjoin {

// Asks the processor to start loading the cache line at `p`; a hint only.
inline void prefetch([[maybe_unused]] const void* p) {
#if (defined(__GNUC__) || defined(__clang__)) && !defined(NATJOIN_NO_PREFETCH)
  __builtin_prefetch(p);
#endif
}

// Bytes that a comparison or copy of a short text loads at once: the
// library's memcmp and memcpy read 32 bytes with one instruction, masked
// to the length but still waiting for every line the 32 bytes touch.
constexpr std::size_t kHeadBytes = 32;

// Starts loading the first kHeadBytes of `text` (a row and what follows
// it), which may lie on two cache lines: a row fetched by its first line
// only left the key comparison waiting for the second.
inline void prefetchHead(std::string_view text) {
  prefetch(text.data());
  prefetch(text.data() + std::min(kHeadBytes - 1, text.size()));
}

}  // namespace natjoin
