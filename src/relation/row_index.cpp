#include "relation/row_index.h"

#include <functional>

namespace natjoin {

namespace {

uint64_t hashKey(const Cells& key) {
  uint64_t h = 0x9E3779B97F4A7C15ull;
  for (std::string_view cell : key) {
    h = (h ^ std::hash<std::string_view>{}(cell)) * 0xff51afd7ed558ccdull;
    h ^= h >> 29;
  }
  return h;
}

std::size_t groupOfSlot(uint64_t slot) {
  return (slot & 0xffffffffu) - 1;
}

std::size_t tableSizeFor(std::size_t rows) {
  std::size_t size = 16;
  while (size < 2 * rows)
    size *= 2;
  return size;
}

bool keyMatches(const RowIndex& index, int32_t row, const Cells& key, Cells& scratch) {
  splitInto(rowAt(*index.relation, row), scratch);
  for (std::size_t k = 0; k < key.size(); ++k) {
    if (scratch[static_cast<std::size_t>(index.keyCols[k])] != key[k]) return false;
  }
  return true;
}

struct SlotSearch {
  std::size_t slot;  // the slot of the key's group, or the free slot where it belongs
  uint64_t tag;      // the upper half of the key's hash
};

// `firstRow(g)` names the row that represents group g.
template <typename FirstRow>
SlotSearch findSlot(const RowIndex& index, const Cells& key, FirstRow firstRow, Cells& scratch) {
  const uint64_t h = hashKey(key);
  const uint64_t tag = h >> 32;
  const std::size_t mask = index.slots.size() - 1;
  for (std::size_t i = h & mask;; i = (i + 1) & mask) {
    const uint64_t slot = index.slots[i];
    if (slot == 0) return {i, tag};
    if ((slot >> 32) == tag && keyMatches(index, firstRow(groupOfSlot(slot)), key, scratch))
      return {i, tag};
  }
}

bool selfPairsAgree(const RelationPlan& plan, const Cells& cells) {
  for (const auto& [k, j] : plan.selfPairs) {
    if (cells[static_cast<std::size_t>(k)] != cells[static_cast<std::size_t>(j)]) return false;
  }
  return true;
}

void pickKey(const Cells& cells, const std::vector<int32_t>& keyCols, Cells& key) {
  key.clear();
  for (int32_t c : keyCols)
    key.push_back(cells[static_cast<std::size_t>(c)]);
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
std::size_t groupRowsByKey(RowIndex& index, const std::vector<int32_t>& usable,
                           std::vector<int32_t>& groupOf) {
  std::vector<int32_t> firstRow;
  Cells cells, key, scratch;
  index.slots.assign(tableSizeFor(usable.size()), 0);
  for (int32_t row : usable) {
    splitInto(rowAt(*index.relation, row), cells);
    pickKey(cells, index.keyCols, key);
    const SlotSearch found = findSlot(
        index, key, [&](std::size_t g) { return firstRow[g]; }, scratch);
    uint64_t& slot = index.slots[found.slot];
    if (slot == 0) {
      firstRow.push_back(row);
      slot = found.tag << 32 | firstRow.size();
    }
    groupOf.push_back(static_cast<int32_t>(groupOfSlot(slot)));
  }
  return firstRow.size();
}

}  // namespace

void splitInto(std::string_view row, Cells& cells) {
  cells.clear();
  while (!row.empty())
    cells.push_back(popCell(row));
}

RowIndex buildIndex(const Tabla& t, const RelationPlan& plan) {
  RowIndex index;
  index.relation = &t;
  index.keyCols = plan.keyCols;
  std::vector<int32_t> usable;
  Cells cells;
  for (int32_t r = 0; r < t.rowNumber; ++r) {
    if (!plan.selfPairs.empty()) splitInto(rowAt(t, r), cells);
    if (plan.selfPairs.empty() || selfPairsAgree(plan, cells)) usable.push_back(r);
  }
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

RowSpan findRows(const RowIndex& index, const Cells& key, Cells& scratch) {
  if (index.keyCols.empty()) return groupRows(index, 0);
  auto firstRow = [&](std::size_t g) {
    return index.rows[static_cast<std::size_t>(index.groupStart[g])];
  };
  const uint64_t slot = index.slots[findSlot(index, key, firstRow, scratch).slot];
  if (slot == 0) return {};
  return groupRows(index, groupOfSlot(slot));
}

}  // namespace natjoin
