#include "relation/row_index.h"

#include <algorithm>
#include <cstring>

namespace natjoin {

namespace {

constexpr uint64_t kGroupBits = 0xffffffffu;

uint64_t mix(uint64_t h) {
  h = (h ^ (h >> 31)) * 0xbf58476d1ce4e5b9ull;
  return h ^ (h >> 29);
}

// A fast hash of short texts; equal keys are still compared byte for byte.
uint64_t hashCell(std::string_view cell) {
  uint64_t h = 0x9E3779B97F4A7C15ull ^ cell.size();
  const char* p = cell.data();
  std::size_t n = cell.size();
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    h = mix(h ^ word);
  }
  uint64_t tail = 0;
  for (std::size_t i = 0; i < n; ++i)
    tail |= uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
  return mix(h ^ tail);
}

uint64_t hashKey(const std::string_view* key, std::size_t width) {
  uint64_t h = 0;
  for (std::size_t k = 0; k < width; ++k)
    h = mix(h * 0xff51afd7ed558ccdull ^ hashCell(key[k]));
  return h;
}

std::size_t groupOfSlot(uint64_t slot) {
  return (slot & kGroupBits) - 1;
}

std::size_t tableSizeFor(std::size_t rows) {
  std::size_t size = 16;
  while (size < 2 * rows)
    size *= 2;
  return size;
}

bool keyMatches(const RowIndex& index, int32_t row, const std::string_view* key) {
  const std::string_view text = rowAt(*index.relation, row);
  if (index.keyCols.size() == 1) return cellOf(text, index.keyCols[0]) == key[0];
  Cells cells, scratch;
  appendCellsAt(text, index.keyCols, cells, scratch);
  return std::equal(cells.begin(), cells.end(), key);
}

struct SlotSearch {
  std::size_t slot;  // the slot of the key's group, or the free slot where it belongs
  uint64_t tag;      // the upper half of the key's hash
};

// `firstRow(g)` names the row that represents group g.
template <typename FirstRow>
SlotSearch findSlot(const RowIndex& index, const std::string_view* key, uint64_t h,
                    FirstRow firstRow) {
  const uint64_t tag = h >> 32;
  const std::size_t mask = index.slots.size() - 1;
  for (std::size_t i = h & mask;; i = (i + 1) & mask) {
    const uint64_t slot = index.slots[i];
    if (slot == 0) return {i, tag};
    if ((slot >> 32) == tag && keyMatches(index, firstRow(groupOfSlot(slot)), key)) return {i, tag};
  }
}

int32_t firstRowOf(const RowIndex& index, std::size_t g) {
  return index.rows[static_cast<std::size_t>(index.groupStart[g])];
}

RowSpan findHashed(const RowIndex& index, const std::string_view* key, uint64_t h) {
  auto firstRow = [&](std::size_t g) { return firstRowOf(index, g); };
  const uint64_t slot = index.slots[findSlot(index, key, h, firstRow).slot];
  if (slot == 0) return {};
  return groupRows(index, groupOfSlot(slot));
}

bool selfPairsAgree(const RelationPlan& plan, const Cells& cells) {
  for (const auto& [k, j] : plan.selfPairs) {
    if (cells[static_cast<std::size_t>(k)] != cells[static_cast<std::size_t>(j)]) return false;
  }
  return true;
}

std::vector<int32_t> usableRows(const Tabla& t, const RelationPlan& plan) {
  std::vector<int32_t> usable;
  usable.reserve(static_cast<std::size_t>(t.rowNumber));
  Cells cells;
  for (int32_t r = 0; r < t.rowNumber; ++r) {
    if (!plan.selfPairs.empty()) splitInto(rowAt(t, r), cells);
    if (plan.selfPairs.empty() || selfPairsAgree(plan, cells)) usable.push_back(r);
  }
  return usable;
}

// Places the rows group by group, each group in row order.
void placeRows(RowIndex& index, const std::vector<int32_t>& usable,
               const std::vector<int32_t>& groupOf, std::size_t groups) {
  index.groupStart.assign(groups + 1, 0);
  for (int32_t g : groupOf)
    ++index.groupStart[static_cast<std::size_t>(g) + 1];
  for (std::size_t g = 0; g < groups; ++g)
    index.groupStart[g + 1] += index.groupStart[g];
  std::vector<int32_t> next(index.groupStart.begin(), index.groupStart.end() - 1);
  index.rows.resize(usable.size());
  for (std::size_t i = 0; i < usable.size(); ++i) {
    index.rows[static_cast<std::size_t>(next[static_cast<std::size_t>(groupOf[i])]++)] = usable[i];
  }
}

// Gives each usable row its group number, in order of first appearance.
// Rows are taken in runs whose keys are hashed, and their slots loaded,
// before any of them is placed, so that the slots' cache misses overlap.
std::size_t groupRowsByKey(RowIndex& index, const std::vector<int32_t>& usable,
                           std::vector<int32_t>& groupOf) {
  constexpr std::size_t kRun = 64;
  const std::size_t width = index.keyCols.size();
  const std::size_t mask = tableSizeFor(usable.size()) - 1;
  index.slots.assign(mask + 1, 0);
  std::vector<int32_t> firstRow;
  Cells keys, scratch;
  uint64_t hashes[kRun];
  auto representative = [&](std::size_t g) { return firstRow[g]; };
  for (std::size_t from = 0; from < usable.size(); from += kRun) {
    const std::size_t run = std::min(kRun, usable.size() - from);
    keys.clear();
    for (std::size_t i = 0; i < run; ++i) {
      appendCellsAt(rowAt(*index.relation, usable[from + i]), index.keyCols, keys, scratch);
      hashes[i] = hashKey(&keys[i * width], width);
      prefetch(&index.slots[hashes[i] & mask]);
    }
    for (std::size_t i = 0; i < run; ++i) {
      const SlotSearch found = findSlot(index, &keys[i * width], hashes[i], representative);
      uint64_t& slot = index.slots[found.slot];
      if (slot == 0) {
        firstRow.push_back(usable[from + i]);
        slot = found.tag << 32 | firstRow.size();
      }
      groupOf.push_back(static_cast<int32_t>(groupOfSlot(slot)));
    }
  }
  return firstRow.size();
}

}  // namespace

RowIndex buildIndex(const Tabla& t, const RelationPlan& plan) {
  RowIndex index;
  index.relation = &t;
  index.keyCols = plan.keyCols;
  const std::vector<int32_t> usable = usableRows(t, plan);
  std::vector<int32_t> groupOf;
  groupOf.reserve(usable.size());
  std::size_t groups = 1;
  if (index.keyCols.empty())
    groupOf.assign(usable.size(), 0);
  else
    groups = groupRowsByKey(index, usable, groupOf);
  placeRows(index, usable, groupOf, groups);
  return index;
}

std::size_t groupCount(const RowIndex& index) {
  return index.groupStart.size() - 1;
}

RowSpan groupRows(const RowIndex& index, std::size_t g) {
  const int32_t* base = index.rows.data();
  return {base + index.groupStart[g], base + index.groupStart[g + 1]};
}

RowSpan findRows(const RowIndex& index, const Cells& key) {
  if (index.keyCols.empty()) return groupRows(index, 0);
  return findHashed(index, key.data(), hashKey(key.data(), key.size()));
}

void findRowsBatch(const RowIndex& index, const Cells& keys, std::size_t width,
                   std::vector<RowSpan>& spans) {
  const std::size_t count = width == 0 ? spans.size() : keys.size() / width;
  spans.resize(count);
  if (index.keyCols.empty()) {
    spans.assign(count, groupRows(index, 0));
    return;
  }
  const std::size_t mask = index.slots.size() - 1;
  std::vector<uint64_t> hashes(count);
  std::vector<int32_t> guess(count, -1);  // the row the first slot points to
  for (std::size_t i = 0; i < count; ++i) {
    hashes[i] = hashKey(&keys[i * width], width);
    prefetch(&index.slots[hashes[i] & mask]);
  }
  for (std::size_t i = 0; i < count; ++i) {
    const uint64_t slot = index.slots[hashes[i] & mask];
    if (slot != 0) prefetch(&index.groupStart[groupOfSlot(slot)]);
  }
  for (std::size_t i = 0; i < count; ++i) {
    const uint64_t slot = index.slots[hashes[i] & mask];
    if (slot != 0)
      prefetch(&index.rows[static_cast<std::size_t>(index.groupStart[groupOfSlot(slot)])]);
  }
  for (std::size_t i = 0; i < count; ++i) {
    const uint64_t slot = index.slots[hashes[i] & mask];
    if (slot == 0) continue;
    guess[i] = firstRowOf(index, groupOfSlot(slot));
    prefetch(&index.relation->matrix->rowEnd[static_cast<std::size_t>(guess[i])]);
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (guess[i] >= 0) prefetch(rowAt(*index.relation, guess[i]).data());
  }
  for (std::size_t i = 0; i < count; ++i)
    spans[i] = findHashed(index, &keys[i * width], hashes[i]);
}

}  // namespace natjoin
