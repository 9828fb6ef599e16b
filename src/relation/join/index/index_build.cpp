#include "relation/join/index/index_build.h"

#include <algorithm>

#include "relation/join/index/index_slots.h"
#include "relation/join/prefetch.h"

namespace natjoin {

using namespace slots;

namespace {

constexpr uint32_t kUnusable = UINT32_MAX;

// A usable row of the chunk being grouped: the slot that it takes as the
// first row of its group, where its probe starts, and its number. The
// slot is made while the row's text is at hand, so that inserting touches
// the table only.
struct Hashed {
  uint64_t slot;
  uint32_t home;
  int32_t row;
};

// Rows grouped during the build. Slots take the one-row form, holding
// their group's first row, and are marked kSeveral once a later row joins;
// each later row notes its group's slot. An index of distinct keys notes
// none.
struct Grouping {
  std::vector<uint32_t> slotOf;  // none until a group has a later row; kUnusable for the others
  std::size_t groups = 0;        // of several rows
  std::size_t laterRows = 0;
  Cells keys, scratch;  // of the row being inserted
};

// One chunk of rows made ready for insertion: its usable rows as hashed,
// and the scratch space of hashing; reused from chunk to chunk.
struct Chunk {
  std::vector<Hashed> hashed;
  Cells keys, scratch, cells;
};

// Rows are grouped a chunk at a time: hashed, then inserted. Smaller chunks
// built measurably slower, larger ones no faster; 2^16 rows keep a chunk's
// hashed rows at 1 MiB.
constexpr int32_t kBuildChunkRows = 1 << 16;

// Hashes the keys of the usable rows of the chunk from row `from`, before
// row `end`.
void hashChunk(const RowIndex& index, const StepPlan& plan, int32_t from, int32_t end,
               Chunk& chunk) {
  const Tabla& t = *index.relation;
  chunk.hashed.clear();
  const int32_t to = from + std::min(kBuildChunkRows, end - from);
  for (RowCursor row(t, from); row.number() < to; row.next()) {
    if (!selfPairsAgree(plan, row.row(), chunk.cells)) continue;
    chunk.keys.clear();
    appendCellsAt(row.row(), index.keyCols, chunk.keys, chunk.scratch);
    const uint64_t hash = hashKey(chunk.keys.data(), index.keyCols.size());
    const auto home = static_cast<uint32_t>(homeSlot(index, hash));
    chunk.hashed.push_back({makeSlot(hash, row.start()), home, row.number()});
  }
}

// Whether the row of `h` has the key of the row that starts at `start`. Its
// key is taken from its text at the first call (`keyTaken`).
bool sameKey(const RowIndex& index, const Hashed& h, RowStart start, Grouping& grouping,
             bool& keyTaken) {
  if (!keyTaken) {
    grouping.keys.clear();
    appendCellsAt(rowFrom(*index.relation, h.slot & kValue), index.keyCols, grouping.keys,
                  grouping.scratch);
    keyTaken = true;
  }
  return keyMatches(index, start, grouping.keys.data());
}

// The slot of the row's group, or the free slot where it belongs, while
// every used slot holds the start of its group's first row. The row's key
// is taken from its text only when a used slot's tag matches.
std::size_t findBuildSlot(const RowIndex& index, const Hashed& h, Grouping& grouping) {
  bool keyTaken = false;
  for (std::size_t i = h.home;; i = nextSlot(index, i)) {
    const uint64_t slot = index.table->slots[i];
    if (slot == 0) return i;
    if (tagMatches(slot, h.slot) && sameKey(index, h, slot & kValue, grouping, keyTaken)) return i;
  }
}

// Inserting a row fetches the home slot of the row this many on: far
// enough for the fetch to land before the insert, near enough that the
// slot is still cached (doc/engine.md has the distances tried).
constexpr std::size_t kInsertAhead = 24;

// Gives the chunk's rows to their groups.
void insertChunk(RowIndex& index, const Chunk& chunk, Grouping& grouping) {
  IndexTable& table = *index.table;
  const std::vector<Hashed>& rows = chunk.hashed;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i + kInsertAhead < rows.size()) prefetch(&table.slots[rows[i + kInsertAhead].home]);
    const Hashed& h = rows[i];
    const std::size_t found = findBuildSlot(index, h, grouping);
    uint64_t& slot = table.slots[found];
    if (slot == 0) {
      slot = h.slot;
      continue;
    }
    // Rows come in row order, so a later row joins its group.
    if (!(slot & kSeveral)) ++grouping.groups;
    slot |= kSeveral;
    if (grouping.slotOf.empty())
      grouping.slotOf.assign(static_cast<std::size_t>(index.relation->rowNumber), kUnusable);
    grouping.slotOf[static_cast<std::size_t>(h.row)] = static_cast<uint32_t>(found);
    ++grouping.laterRows;
  }
}

// Hashes and inserts the rows chunk after chunk.
Grouping groupByKey(RowIndex& index, const StepPlan& plan) {
  const int32_t rows = index.relation->rowNumber;
  index.table->slots.assign(tableSizeFor(static_cast<std::size_t>(rows)), 0);
  Grouping grouping;
  Chunk chunk;
  for (int32_t from = 0; from < rows; from += kBuildChunkRows) {
    hashChunk(index, plan, from, rows, chunk);
    insertChunk(index, chunk, grouping);
    index.usableRows += static_cast<int32_t>(chunk.hashed.size());
  }
  return grouping;
}

// Calls each(r, group) for the later rows of the groups, in row order, once
// their slots hold their group's number.
template <typename Each>
void forLaterRows(const IndexTable& table, const std::vector<uint32_t>& slotOf, Each each) {
  constexpr std::size_t kAhead = 16;
  for (std::size_t r = 0; r < slotOf.size(); ++r) {
    if (r + kAhead < slotOf.size() && slotOf[r + kAhead] != kUnusable)
      prefetch(&table.slots[slotOf[r + kAhead]]);
    if (slotOf[r] != kUnusable) each(static_cast<int32_t>(r), table.slots[slotOf[r]] & kValue);
  }
}

// Numbers the groups of several rows in slot order and points their slots
// at them; each group's first row waits at rows[group].
void numberGroups(IndexTable& table) {
  uint64_t g = 0;
  for (uint64_t& slot : table.slots) {
    if (!(slot & kSeveral)) continue;
    table.rows[g] = slot & kValue;
    slot = (slot & ~kValue) | g++;
  }
  table.groupStart.resize(g + 1);
}

// Where each group's rows begin in `rows`, from the count of its rows.
void countGroupRows(IndexTable& table, const std::vector<uint32_t>& slotOf) {
  std::vector<uint32_t>& start = table.groupStart;
  std::fill(start.begin(), start.end(), 0);
  forLaterRows(table, slotOf, [&](int32_t, uint64_t g) { ++start[g + 1]; });
  for (std::size_t g = 1; g < start.size(); ++g)
    start[g] += start[g - 1] + 1;  // the group's first row, and its later ones
}

// Lays the groups' rows out in `rows`, each group in row order.
void placeGroups(RowIndex& index, const Grouping& grouping) {
  if (grouping.laterRows == 0) return;  // every group has one row, kept in its slot
  IndexTable& table = *index.table;
  table.rows.resize(grouping.groups + grouping.laterRows);
  numberGroups(table);
  countGroupRows(table, grouping.slotOf);
  // From the last group down, as group g's first row moves to
  // groupStart[g] >= g: no row still waiting is overwritten.
  const std::size_t groups = table.groupStart.size() - 1;
  std::vector<uint32_t> next(groups);
  for (std::size_t g = groups; g-- > 0;) {
    table.rows[table.groupStart[g]] = table.rows[g];
    next[g] = table.groupStart[g] + 1;
  }
  // A cursor follows the rows, so each row's start is found once.
  RowCursor row(*index.relation, 0);
  forLaterRows(table, grouping.slotOf, [&](int32_t r, uint64_t g) {
    while (row.number() < r)
      row.next();
    table.rows[next[g]++] = row.start();
  });
}

}  // namespace

void buildTable(RowIndex& index, const StepPlan& plan) {
  placeGroups(index, groupByKey(index, plan));
}

}  // namespace natjoin
