// A hint to start loading memory that will be read soon, so that several
// cache misses overlap instead of following one another.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "relation/tabla.h"

namespace natjoin {

// Asks the processor to start loading the cache line at `p`; a hint only.
inline void prefetch([[maybe_unused]] const void* p) {
#if (defined(__GNUC__) || defined(__clang__)) && !defined(NATJOIN_NO_PREFETCH)
  __builtin_prefetch(p);
#endif
}

// The most of a row's first bytes that are fetched ahead of reading it.
constexpr std::size_t kHeadBytes = 32;

// Starts loading the first `bytes` (1 to kHeadBytes) of `text`, a row and
// what follows it, which may lie on two cache lines: a row fetched by its
// first line only left its reading waiting for the second.
inline void prefetchHead(std::string_view text, std::size_t bytes) {
  prefetch(text.data());
  prefetch(text.data() + std::min(bytes - 1, text.size()));
}

// How many of a row's first bytes to fetch ahead for the rows of `t`: an
// average row's, at most kHeadBytes. Fetching a fixed 32 bytes of short
// rows loaded the next row's line about half the time, a line the join
// then never read; the rest of a longer row is loaded when it is read.
inline std::size_t headBytes(const Tabla& t) {
  if (t.rowNumber <= 0 || !t.matrix) return kHeadBytes;
  const std::size_t rows = static_cast<std::size_t>(t.rowNumber);
  const std::size_t average = (t.matrix->text.size() + rows - 1) / rows;
  return std::clamp<std::size_t>(average, 1, kHeadBytes);
}

}  // namespace natjoin
