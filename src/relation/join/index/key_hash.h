// The hash of a key's cells that an index's slots and lookups share.
//
// A fast hash of short texts: keys of equal hash are still told apart by
// their bytes. Inline, as the builds and the lookups call it once a row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "text/cell_bytes.h"

namespace natjoin {

namespace key_hash_detail {

inline uint64_t mix(uint64_t h) {
  h = (h ^ (h >> 31)) * 0xbf58476d1ce4e5b9ull;
  return h ^ (h >> 29);
}

inline uint64_t hashCell(std::string_view cell) {
  uint64_t h = 0x9E3779B97F4A7C15ull ^ cell.size();
  const char* p = cell.data();
  std::size_t n = cell.size();
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    h = mix(h ^ word);
  }
  return mix(h ^ tailWord(p, n));
}

}  // namespace key_hash_detail

// A hash of the `width` cells of a key.
inline uint64_t hashKey(const std::string_view* key, std::size_t width) {
  uint64_t h = 0;
  for (std::size_t k = 0; k < width; ++k)
    h = key_hash_detail::mix(h * 0xff51afd7ed558ccdull ^ key_hash_detail::hashCell(key[k]));
  return h;
}

}  // namespace natjoin
