// The hash table of a RowIndex, shared by its build (index_build.cpp) and
// its lookups (row_index.cpp).
//
// A slot holds, from the top bit down: 22 bits of the key's hash, a bit set
// in every used slot, a bit telling a group of several rows, and 40 bits of
// value: the start of the group's only row, or the number of the larger
// group. A free slot is 0. During the build every used slot holds its
// group's first row, and kSeveral marks a group that has more.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "relation/join/index/row_index.h"

namespace natjoin::slots {

constexpr uint64_t kSeveral = uint64_t{1} << kRowStartBits;
constexpr uint64_t kUsed = kSeveral << 1;
constexpr int kTagShift = kRowStartBits + 2;
constexpr uint64_t kValue = kSeveral - 1;

inline uint64_t tagOf(uint64_t hash) {
  return hash >> kTagShift;
}

// The slot of a one-row group.
inline uint64_t makeSlot(uint64_t hash, RowStart start) {
  return tagOf(hash) << kTagShift | kUsed | start;
}

// Whether the slot holds the tag of `hash`; as a slot's tag is its hash's
// top bits, `hash` may also be a slot made from it.
inline bool tagMatches(uint64_t slot, uint64_t hash) {
  return (slot >> kTagShift) == tagOf(hash);
}

// At most 80% full, so that a probe ends soon (less where keys repeat: the
// table is sized by rows, not keys), and never past 2^31 slots:
// rows are fewer, so a slot stays free, and a slot's number fits 32 bits
// with one value to spare.
inline std::size_t tableSizeFor(std::size_t rows) {
  constexpr std::size_t kMost = std::size_t{1} << 31;
  return std::min(rows + rows / 4 + 16, kMost);
}

// The slot where a key's probe starts: the low half of its hash scaled to
// the table (the high bits are the tag).
inline std::size_t homeSlot(const RowIndex& index, uint64_t hash) {
  return static_cast<std::size_t>(((hash & 0xffffffffu) * index.table->slots.size()) >> 32);
}

inline std::size_t nextSlot(const RowIndex& index, std::size_t i) {
  return i + 1 == index.table->slots.size() ? 0 : i + 1;
}

// Whether the row starting at `start` has the key cells `key`.
bool keyMatches(const RowIndex& index, RowStart start, const std::string_view* key);

}  // namespace natjoin::slots
