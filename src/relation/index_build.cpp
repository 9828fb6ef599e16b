#include "relation/index_build.h"

#include <numeric>
#include <unordered_map>

#include "relation/index_slots.h"
#include "relation/prefetch.h"

namespace natjoin {

using namespace slots;

namespace {

constexpr uint32_t kUnusable = UINT32_MAX;

// Rows grouped during the build. Slots take the final form of a one-row
// group, the start of the group's first row, and count their rows; each
// later row of a group notes the group's slot. The first row of each group
// is the one in its slot, so an index of distinct keys notes none. A count
// takes one byte, as two builds may run at once: kCountsMore stands for
// that many rows or more, which placeGroups counts again.
constexpr uint8_t kCountsMore = UINT8_MAX;

// A usable row of the chunk being grouped, with the hash of its key.
struct Hashed {
  uint64_t hash;
  int32_t row;
};

struct Grouping {
  std::vector<uint32_t> slotOf;  // none until a group has a later row; kUnusable for the others
  std::vector<uint8_t> count;    // rows of each slot's group, up to kCountsMore
  bool countsMore = false;       // whether some count reached kCountsMore
  // Reused from chunk to chunk: its usable rows as hashed and as sorted by
  // stretch, and where each stretch's rows begin among the sorted ones.
  std::vector<Hashed> hashed, sorted;
  std::vector<std::size_t> stretchStart;
  Cells keys, scratch, cells;
};

// Rows are grouped a chunk at a time: the chunk's usable rows are hashed,
// sorted (stably) by the stretch of the table where their probe starts, and
// inserted stretch by stretch, so that the probes sweep the table in one
// direction: most find their slot's page in the TLB and its page-table
// entry in the cache, and the hardware fetches ahead. In row order, every
// probe into a table larger than the cache missed both (chain3 at 1M and 3M
// rows: both builds 0.15 -> 0.11 s and 0.54 -> 0.33 s). Chunks of 2^16
// rows did best from 2^13 to 2^20; the stretch's size matters little.
constexpr int32_t kChunkRows = 1 << 15;
constexpr std::size_t kStretchSlots = std::size_t{1} << 14;
// A table up to this size stays in the cache: its rows go in row order.
#if defined(NATJOIN_NO_SORTED_BUILD)
constexpr std::size_t kCachedSlots = SIZE_MAX;
#else
constexpr std::size_t kCachedSlots = std::size_t{1} << 17;
#endif

std::size_t stretchOf(const RowIndex& index, uint64_t hash) {
  return homeSlot(index, hash) / kStretchSlots;
}

// Hashes the keys of the usable rows among `count` rows from `from`.
void hashChunk(RowIndex& index, const StepPlan& plan, int32_t from, int32_t count,
               Grouping& grouping) {
  const Tabla& t = *index.relation;
  grouping.hashed.clear();
  for (int32_t r = from; r < from + count; ++r) {
    const std::string_view row = rowAt(t, r);
    if (!isUsable(index, plan, row, grouping.cells)) continue;
    grouping.keys.clear();
    appendCellsAt(row, index.keyCols, grouping.keys, grouping.scratch);
    grouping.hashed.push_back({hashKey(grouping.keys.data(), index.keyCols.size()), r});
  }
}

// Sorts the hashed rows by stretch, in row order within a stretch.
void sortByStretch(const RowIndex& index, Grouping& grouping) {
  if (index.table->slots.size() <= kCachedSlots) {
    grouping.sorted.swap(grouping.hashed);
    return;
  }
  std::vector<std::size_t>& start = grouping.stretchStart;
  start.assign(index.table->slots.size() / kStretchSlots + 2, 0);
  for (const Hashed& h : grouping.hashed)
    ++start[stretchOf(index, h.hash) + 1];
  std::partial_sum(start.begin(), start.end(), start.begin());
  grouping.sorted.resize(grouping.hashed.size());
  for (const Hashed& h : grouping.hashed)
    grouping.sorted[start[stretchOf(index, h.hash)]++] = h;
}

// The slot of the row's group, or the free slot where it belongs, while
// every used slot holds the start of its group's first row. The row's key
// is taken from its text only when a used slot's tag matches.
std::size_t findBuildSlot(const RowIndex& index, const Hashed& h, Grouping& grouping) {
  bool keyTaken = false;
  for (std::size_t i = homeSlot(index, h.hash);; i = nextSlot(index, i)) {
    const uint64_t slot = index.table->slots[i];
    if (slot == 0) return i;
    if (!tagMatches(slot, h.hash)) continue;
    if (!keyTaken) {
      grouping.keys.clear();
      appendCellsAt(rowAt(*index.relation, h.row), index.keyCols, grouping.keys, grouping.scratch);
      keyTaken = true;
    }
    if (keyMatches(index, slot & kValue, grouping.keys.data())) return i;
  }
}

// Gives the sorted rows to their groups.
void insertSorted(RowIndex& index, Grouping& grouping) {
  IndexTable& table = *index.table;
  const std::vector<Hashed>& sorted = grouping.sorted;
  constexpr std::size_t kAhead = 8;
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    if (i + kAhead < sorted.size())
      prefetch(&table.slots[homeSlot(index, sorted[i + kAhead].hash)]);
    const Hashed& h = sorted[i];
    const std::size_t found = findBuildSlot(index, h, grouping);
    uint8_t& rowsThere = grouping.count[found];
    if (rowsThere < kCountsMore && ++rowsThere == kCountsMore) grouping.countsMore = true;
    if (table.slots[found] == 0) {
      table.slots[found] = makeSlot(h.hash, rowStart(*index.relation, h.row));
      continue;
    }
    // Chunks come in row order, and the rows of one key within a chunk too
    // (one key, one stretch), so a later row joins its group.
    if (grouping.slotOf.empty())
      grouping.slotOf.assign(static_cast<std::size_t>(index.relation->rowNumber), kUnusable);
    grouping.slotOf[static_cast<std::size_t>(h.row)] = static_cast<uint32_t>(found);
  }
}

Grouping groupByKey(RowIndex& index, const StepPlan& plan) {
  const int32_t rows = index.relation->rowNumber;
  index.table->slots.assign(tableSizeFor(static_cast<std::size_t>(rows)), 0);
  Grouping grouping;
  grouping.count.assign(index.table->slots.size(), 0);
  for (int32_t from = 0; from < rows; from += kChunkRows) {
    hashChunk(index, plan, from, std::min(kChunkRows, rows - from), grouping);
    sortByStretch(index, grouping);
    insertSorted(index, grouping);
  }
  return grouping;
}

// The rows of each slot whose count reached kCountsMore.
std::unordered_map<uint32_t, uint32_t> countLargeGroups(const Grouping& grouping) {
  std::unordered_map<uint32_t, uint32_t> rows;
  if (!grouping.countsMore) return rows;
  for (uint32_t slot : grouping.slotOf) {
    if (slot != kUnusable && grouping.count[slot] == kCountsMore) ++rows[slot];
  }
  for (auto& [slot, later] : rows)
    ++later;  // the first row
  return rows;
}

// Numbers the groups of several rows, points their slots at them, and lays
// their rows out in `rows`, each group in row order.
void placeGroups(RowIndex& index, const Grouping& grouping) {
  IndexTable& table = *index.table;
  const std::unordered_map<uint32_t, uint32_t> large = countLargeGroups(grouping);
  table.groupStart.assign(1, 0);
  for (std::size_t i = 0; i < table.slots.size(); ++i) {
    const uint8_t count = grouping.count[i];
    if (count < 2) continue;
    const uint32_t rows = count < kCountsMore ? count : large.at(static_cast<uint32_t>(i));
    table.groupStart.push_back(table.groupStart.back() + rows);
  }
  table.rows.resize(table.groupStart.back());
  if (table.rows.empty()) return;  // every group has one row, kept in its slot
  // Each group's first row comes from its slot, which then takes the group.
  std::vector<uint32_t> next(table.groupStart.size() - 1);
  for (std::size_t i = 0, g = 0; i < table.slots.size(); ++i) {
    if (grouping.count[i] < 2) continue;
    table.rows[table.groupStart[g]] = table.slots[i] & kValue;
    next[g] = table.groupStart[g] + 1;
    table.slots[i] = (table.slots[i] & ~kValue) | kSeveral | g++;
  }
  // The later rows follow in row order.
  constexpr std::size_t kAhead = 16;
  const std::vector<uint32_t>& slotOf = grouping.slotOf;
  for (std::size_t r = 0; r < slotOf.size(); ++r) {
    if (r + kAhead < slotOf.size() && slotOf[r + kAhead] != kUnusable)
      prefetch(&table.slots[slotOf[r + kAhead]]);
    if (slotOf[r] == kUnusable) continue;
    const uint64_t slot = table.slots[slotOf[r]];
    table.rows[next[slot & kValue]++] = rowStart(*index.relation, static_cast<int32_t>(r));
  }
}

}  // namespace

void buildTable(RowIndex& index, const StepPlan& plan) {
  placeGroups(index, groupByKey(index, plan));
}

}  // namespace natjoin
