#include "relation/row_index.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <unordered_map>

#include "relation/prefetch.h"

namespace natjoin {

namespace {

// A slot holds, from the top bit down: 22 bits of the key's hash, a bit set
// in every used slot, a bit telling a group of several rows, and 40 bits of
// value: the start of the group's only row, or the number of the larger
// group. During the build every used slot has the one-row form, and the
// rows are counted beside the slots.
constexpr uint64_t kSeveral = uint64_t{1} << kRowStartBits;
constexpr uint64_t kUsed = kSeveral << 1;
constexpr int kTagShift = kRowStartBits + 2;
constexpr uint64_t kValue = kSeveral - 1;

uint64_t tagOf(uint64_t hash) {
  return hash >> kTagShift;
}

// The slot of a one-row group.
uint64_t makeSlot(uint64_t hash, RowStart start) {
  return tagOf(hash) << kTagShift | kUsed | start;
}

bool tagMatches(uint64_t slot, uint64_t hash) {
  return (slot >> kTagShift) == tagOf(hash);
}

}  // namespace

static uint64_t mix(uint64_t h) {
  h = (h ^ (h >> 31)) * 0xbf58476d1ce4e5b9ull;
  return h ^ (h >> 29);
}

// A fast hash of short texts; equal keys are still compared byte for byte.
static uint64_t hashCell(std::string_view cell) {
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

namespace {

// At most 80% full, so that a probe ends soon (less where keys repeat: the
// table is sized by rows, not keys), and never past 2^31 slots:
// rows are fewer, so a slot stays free, and a slot's number fits 32 bits
// with one value to spare.
std::size_t tableSizeFor(std::size_t rows) {
  constexpr std::size_t kMost = std::size_t{1} << 31;
  return std::min(rows + rows / 4 + 16, kMost);
}

// The slot where a key's probe starts: the low half of its hash scaled to
// the table (the high bits are the tag).
std::size_t homeSlot(const RowIndex& index, uint64_t hash) {
  return static_cast<std::size_t>(((hash & 0xffffffffu) * index.table->slots.size()) >> 32);
}

std::size_t nextSlot(const RowIndex& index, std::size_t i) {
  return i + 1 == index.table->slots.size() ? 0 : i + 1;
}

bool keyMatches(const RowIndex& index, RowStart start, const std::string_view* key) {
  const std::string_view row = rowFrom(*index.relation, start);
  if (index.keyCols.size() == 1) return cellOf(row, index.keyCols[0]) == key[0];
  Cells cells, scratch;
  appendCellsAt(row, index.keyCols, cells, scratch);
  return std::equal(cells.begin(), cells.end(), key);
}

// The slot of the key's group, or the free slot where it belongs.
// `firstRow(slot)` is the start of the first row of a used slot's group.
template <typename FirstRow>
std::size_t findSlot(const RowIndex& index, const std::string_view* key, uint64_t hash,
                     FirstRow firstRow) {
  for (std::size_t i = homeSlot(index, hash);; i = nextSlot(index, i)) {
    const uint64_t slot = index.table->slots[i];
    if (slot == 0) return i;
    if (tagMatches(slot, hash) && keyMatches(index, firstRow(slot), key)) return i;
  }
}

RowStart firstRowOf(const RowIndex& index, uint64_t slot) {
  if (!(slot & kSeveral)) return slot & kValue;
  return index.table->rows[index.table->groupStart[slot & kValue]];
}

RowSpan spanOf(const RowIndex& index, uint64_t slot, RowStart& single) {
  if (slot == 0) return {};
  if (!(slot & kSeveral)) {
    single = slot & kValue;
    return {&single, &single + 1};
  }
  const RowStart* base = index.table->rows.data();
  const std::size_t g = slot & kValue;
  return {base + index.table->groupStart[g], base + index.table->groupStart[g + 1]};
}

RowSpan findHashed(const RowIndex& index, const std::string_view* key, uint64_t hash,
                   RowStart& single) {
  auto firstRow = [&](uint64_t slot) { return firstRowOf(index, slot); };
  return spanOf(index, index.table->slots[findSlot(index, key, hash, firstRow)], single);
}

// Whether `row` takes part in the join; counts it in the index.
bool isUsable(RowIndex& index, const StepPlan& plan, std::string_view row, Cells& cells) {
  if (!selfPairsAgree(plan, row, cells)) return false;
  ++index.usableRows;
  return true;
}

std::vector<RowStart> usableStarts(RowIndex& index, const StepPlan& plan) {
  const Tabla& t = *index.relation;
  std::vector<RowStart> usable;
  usable.reserve(static_cast<std::size_t>(t.rowNumber));
  Cells cells;
  for (int32_t r = 0; r < t.rowNumber; ++r) {
    if (isUsable(index, plan, rowAt(t, r), cells)) usable.push_back(rowName(t, r));
  }
  return usable;
}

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

RowIndex buildIndex(const Tabla& t, const StepPlan& plan) {
  RowIndex index;
  index.relation = &t;
  index.keyCols = plan.keyCols;
  // A relation of one row needs no table: its row is checked against each
  // key, which keeps long join lines of small relations small.
  if (t.rowNumber == 1) {
    Cells cells;
    index.oneRow = isUsable(index, plan, rowAt(t, 0), cells);
  } else if (index.keyCols.empty() || t.rowNumber == 0) {
    index.table = std::make_unique<IndexTable>();
    index.table->rows = usableStarts(index, plan);
  } else {
    index.table = std::make_unique<IndexTable>();
    placeGroups(index, groupByKey(index, plan));
  }
  return index;
}

RowIndex surveyRows(const Tabla& t, const StepPlan& plan) {
  RowIndex index;
  index.relation = &t;
  Cells cells;
  for (int32_t r = 0; r < t.rowNumber; ++r)
    isUsable(index, plan, rowAt(t, r), cells);
  return index;
}

bool selfPairsAgree(const StepPlan& plan, std::string_view row, Cells& cells) {
  if (plan.selfPairs.empty()) return true;
  splitInto(row, cells);
  for (const auto& [k, j] : plan.selfPairs) {
    if (cells[static_cast<std::size_t>(k)] != cells[static_cast<std::size_t>(j)]) return false;
  }
  return true;
}

RowSpan allRows(const RowIndex& index) {
  static constexpr RowStart kFirstRow = 0;
  if (index.oneRow) return {&kFirstRow, &kFirstRow + 1};
  if (index.table == nullptr) return {};
  const std::vector<RowStart>& rows = index.table->rows;
  return {rows.data(), rows.data() + rows.size()};
}

std::size_t largestGroup(const RowIndex& index) {
  if (index.keyCols.empty()) return static_cast<std::size_t>(index.usableRows);
  std::size_t largest = index.usableRows == 0 ? 0 : 1;
  if (index.table == nullptr) return largest;
  const std::vector<uint32_t>& starts = index.table->groupStart;
  for (std::size_t g = 0; g + 1 < starts.size(); ++g)
    largest = std::max<std::size_t>(largest, starts[g + 1] - starts[g]);
  return largest;
}

namespace {

bool hasSlots(const RowIndex& index) {
  return index.table != nullptr && !index.table->slots.empty();
}

// The rows of an index without slots (see buildIndex) that match `key`.
RowSpan findUnhashed(const RowIndex& index, const std::string_view* key) {
  const RowSpan all = allRows(index);
  if (index.keyCols.empty() || all.size() == 0) return all;
  return keyMatches(index, *all.begin, key) ? all : RowSpan{};
}

}  // namespace

RowSpan findRows(const RowIndex& index, const std::string_view* key, RowStart& single) {
  if (!hasSlots(index)) return findUnhashed(index, key);
  return findHashed(index, key, hashKey(key, index.keyCols.size()), single);
}

void findRowsBatch(const RowIndex& index, const Cells& keys, std::size_t width,
                   std::vector<RowSpan>& spans, std::vector<RowStart>& singles) {
  const std::size_t count = spans.size();
  if (!hasSlots(index)) {
    for (std::size_t i = 0; i < count; ++i)
      spans[i] = findUnhashed(index, keys.data() + i * width);
    return;
  }
  const IndexTable& table = *index.table;
  singles.resize(count);
  const char* text = index.relation->matrix->text.data();
  std::vector<uint64_t> hashes(count);
  for (std::size_t i = 0; i < count; ++i) {
    hashes[i] = hashKey(keys.data() + i * width, width);
    prefetch(&table.slots[homeSlot(index, hashes[i])]);
  }
  // Rounds: the slot; a single row's text or a larger group's start; its
  // first row's start; that row's text.
  for (std::size_t i = 0; i < count; ++i) {
    const uint64_t slot = table.slots[homeSlot(index, hashes[i])];
    if (slot == 0) continue;
    if (slot & kSeveral)
      prefetch(&table.groupStart[slot & kValue]);
    else
      prefetch(text + (slot & kValue));
  }
  for (std::size_t i = 0; i < count; ++i) {
    const uint64_t slot = table.slots[homeSlot(index, hashes[i])];
    if (slot & kSeveral) prefetch(&table.rows[table.groupStart[slot & kValue]]);
  }
  for (std::size_t i = 0; i < count; ++i) {
    const uint64_t slot = table.slots[homeSlot(index, hashes[i])];
    if (slot & kSeveral) prefetch(text + firstRowOf(index, slot));
  }
  for (std::size_t i = 0; i < count; ++i)
    spans[i] = findHashed(index, keys.data() + i * width, hashes[i], singles[i]);
}

}  // namespace natjoin
