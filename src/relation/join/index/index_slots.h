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
#include <cstddef>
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

// The table is cut into regions by a few bits of the key's hash (those
// between the home slot's and the tag's), so that a build can give each
// region to one worker and no two workers write one slot. A region has
// `homes` slots where probes start, at most 80% full (less where keys
// repeat: a region is sized by rows, not keys), followed by a tail of
// slots that only probes running past the homes reach; a probe never
// leaves its region, and the region's last slot stays free, so that every
// probe ends inside it. The whole table stays below 2^31 slots: a slot's
// number fits 32 bits with one value to spare.
constexpr std::size_t kMostSlots = std::size_t{1} << 31;
constexpr int kRegionShift = 32;
constexpr int kMostRegionBits = kTagShift - kRegionShift;

// Home slots for `rows` rows, at most 80% full.
inline std::size_t homesFor(std::size_t rows) {
  return rows + rows / 4 + 16;
}

// The slot where a key's probe starts: its region's, at the low half of
// its hash scaled to the region's homes (the high bits are the tag).
inline std::size_t homeSlot(const IndexTable& table, uint64_t hash) {
  const std::size_t region = static_cast<std::size_t>(hash >> kRegionShift) & table.regionMask;
  return region * table.regionSlots +
         static_cast<std::size_t>(((hash & 0xffffffffu) * table.regionHomes) >> 32);
}

inline std::size_t homeSlot(const RowIndex& index, uint64_t hash) {
  return homeSlot(*index.table, hash);
}

// The next slot of a probe: probes only run forwards, as a region's last
// slot is always free.
inline std::size_t nextSlot(const RowIndex&, std::size_t i) {
  return i + 1;
}

// Whether the row of `t` starting at `start` has the key cells `key`.
bool keyMatches(const RowIndex& index, const Tabla& t, RowStart start, const std::string_view* key);

}  // namespace natjoin::slots
