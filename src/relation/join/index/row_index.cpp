#include "relation/join/index/row_index.h"

#include <algorithm>

#include "relation/join/index/index_build.h"
#include "relation/join/index/index_slots.h"
#include "relation/join/prefetch.h"
#include "text/cell_bytes.h"

namespace natjoin {

using namespace slots;

bool slots::keyMatches(const RowIndex& index, const Tabla& t, RowStart start,
                       const std::string_view* key) {
  const std::string_view row = rowFrom(t, start);
  if (index.keyCols.size() == 1) return sameCell(cellOf(row, index.keyCols[0]), key[0]);
  Cells cells, scratch;
  appendCellsAt(row, index.keyCols, cells, scratch);
  return std::equal(cells.begin(), cells.end(), key, sameCell);
}

namespace {

// Whether `row` takes part in the join; counts it in the index.
bool isUsable(RowIndex& index, const StepPlan& plan, std::string_view row, Cells& cells) {
  if (!selfPairsAgree(plan, row, cells)) return false;
  ++index.usableRows;
  return true;
}

RowStart firstRowOf(const RowIndex& index, uint64_t slot) {
  if (!(slot & kSeveral)) return slot & kValue;
  return index.table->rows[index.table->groupStart[slot & kValue]];
}

// The slot of the key's group, or the free slot where it belongs, probing
// from slot `from`: the home slot, or one that no earlier slot of the
// probe can be (see candidateSlot).
std::size_t findSlot(const RowIndex& index, const Tabla& t, const std::string_view* key,
                     uint64_t hash, std::size_t from) {
  const uint64_t* const slots = index.table->slots.data();
  for (std::size_t i = from;; i = nextSlot(index, i)) {
    const uint64_t slot = slots[i];
    if (slot == 0) return i;
    if (tagMatches(slot, hash) && keyMatches(index, t, firstRowOf(index, slot), key)) return i;
  }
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

// The first slot of the key's probe from its home slot `i` that is free or
// has the key's tag.
std::size_t candidateSlot(const RowIndex& index, uint64_t hash, std::size_t i) {
  const uint64_t* const slots = index.table->slots.data();
  for (uint64_t slot; (slot = slots[i]) != 0 && !tagMatches(slot, hash);)
    i = nextSlot(index, i);
  return i;
}

RowSpan findHashed(const RowIndex& index, const Tabla& t, const std::string_view* key,
                   uint64_t hash, RowStart& single) {
  return spanOf(index, index.table->slots[findSlot(index, t, key, hash, homeSlot(index, hash))],
                single);
}

std::vector<RowStart> usableStarts(RowIndex& index, const Tabla& t, const StepPlan& plan) {
  std::vector<RowStart> usable;
  usable.reserve(static_cast<std::size_t>(t.rowNumber));
  Cells cells;
  for (RowCursor row(t, 0); row.number() < t.rowNumber; row.next()) {
    if (isUsable(index, plan, row.row(), cells)) usable.push_back(row.name());
  }
  return usable;
}

}  // namespace

RowIndex buildIndex(const Tabla& t, const StepPlan& plan, Pool& pool) {
  RowIndex index;
  index.keyCols = plan.keyCols;
  // A relation of one row needs no table: its row is checked against each
  // key, which keeps long join lines of small relations small.
  if (t.rowNumber == 1) {
    Cells cells;
    index.oneRow = isUsable(index, plan, rowAt(t, 0), cells);
  } else if (index.keyCols.empty() || t.rowNumber == 0) {
    index.table = std::make_unique<IndexTable>();
    index.table->rows = usableStarts(index, t, plan);
  } else {
    index.table = std::make_unique<IndexTable>();
    buildTable(index, t, plan, pool);
  }
  return index;
}

RowIndex surveyRows(const Tabla& t, const StepPlan& plan) {
  RowIndex index;
  if (plan.selfPairs.empty()) {
    index.usableRows = t.rowNumber;  // every row is usable
    return index;
  }
  Cells cells;
  for (RowCursor row(t, 0); row.number() < t.rowNumber; row.next())
    isUsable(index, plan, row.row(), cells);
  return index;
}

bool selfPairsHold(const StepPlan& plan, std::string_view row, Cells& cells) {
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
RowSpan findUnhashed(const RowIndex& index, const Tabla& t, const std::string_view* key) {
  const RowSpan all = allRows(index);
  if (index.keyCols.empty() || all.size() == 0) return all;
  return keyMatches(index, t, *all.begin, key) ? all : RowSpan{};
}

}  // namespace

RowSpan findRows(const RowIndex& index, const Tabla& t, const std::string_view* key,
                 RowStart& single) {
  if (!hasSlots(index)) return findUnhashed(index, t, key);
  return findHashed(index, t, key, hashKey(key, index.keyCols.size()), single);
}

void findRowsBatch(const RowIndex& index, const Tabla& relation, const Cells& keys,
                   std::size_t width, std::vector<RowSpan>& spans, LookupScratch& scratch) {
  const std::size_t count = spans.size();
  if (!hasSlots(index)) {
    for (std::size_t i = 0; i < count; ++i)
      spans[i] = findUnhashed(index, relation, keys.data() + i * width);
    return;
  }
  // The arrays are read through pointers held here: through the records,
  // the compiler reloads them after every call.
  const IndexTable& table = *index.table;
  const uint64_t* const slots = table.slots.data();
  const uint32_t* const groupStart = table.groupStart.data();
  const RowStart* const rows = table.rows.data();
  const std::size_t head = headBytes(relation);
  std::vector<RowStart>& singles = scratch.singles;
  std::vector<uint64_t>& hashes = scratch.hashes;
  std::vector<std::size_t>& at = scratch.at;  // each probe's first slot of the key's tag, or free
  std::vector<uint32_t>& several = scratch.several;  // the lookups whose slot holds a larger group
  singles.resize(count);
  hashes.resize(count);
  at.resize(count);
  several.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    hashes[i] = hashKey(keys.data() + i * width, width);
    at[i] = homeSlot(table, hashes[i]);
    prefetch(&slots[at[i]]);
  }
  // Rounds: the slot; a single row's text or a larger group's start; its
  // first row's start; that row's text. Each round follows the first slot
  // of the probe whose tag matches: at 80% load, the home slot holds
  // another key in about half the lookups. Which of the two the second
  // round fetches is chosen without a branch, as the data decides it at
  // random (a free slot fetches the text's first line, harmlessly); the
  // row's last head byte is fetched as prefetchHead does.
  std::size_t larger = 0;
  for (std::size_t i = 0; i < count; ++i) {
    at[i] = candidateSlot(index, hashes[i], at[i]);
    const uint64_t slot = slots[at[i]];
    const bool isSeveral = (slot & kSeveral) != 0;
    const std::size_t value = slot & kValue;
    const std::string_view row = rowFrom(relation, value);
    const char* first = isSeveral ? reinterpret_cast<const char*>(groupStart + value) : row.data();
    const char* last = isSeveral ? first : row.data() + std::min(head - 1, row.size());
    prefetch(first);
    prefetch(last);
    several[larger] = static_cast<uint32_t>(i);
    larger += isSeveral;
  }
  for (std::size_t j = 0; j < larger; ++j)
    prefetch(&rows[groupStart[slots[at[several[j]]] & kValue]]);
  for (std::size_t j = 0; j < larger; ++j)
    prefetchHead(rowFrom(relation, firstRowOf(index, slots[at[several[j]]])), head);
  // The probes go on from there: the slots before hold other tags.
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t found = findSlot(index, relation, keys.data() + i * width, hashes[i], at[i]);
    spans[i] = spanOf(index, slots[found], singles[i]);
  }
}

}  // namespace natjoin
