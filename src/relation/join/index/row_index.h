// The usable rows of one relation, grouped by the cells of its key columns,
// so that the join finds the rows that agree with a partial row in one
// lookup and in row order.
//
// Rows are named by where their text starts in the relation's matrix, so a
// lookup goes from the hash slot straight to the text that confirms it: a
// group of one row lives in its slot, a larger group in a run of `rows`.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "relation/join/index/key_hash.h"
#include "relation/join/plan/join_plan.h"
#include "relation/parallel/pool.h"
#include "relation/tabla.h"
#include "relation/unset_values.h"

namespace natjoin {

// A run of row starts, in row order.
struct RowSpan {
  const RowStart* begin = nullptr;
  const RowStart* end = nullptr;
  std::size_t size() const { return static_cast<std::size_t>(end - begin); }
};

// The arrays of an index with a table.
struct IndexTable {
  // The rows of groups of two or more, group after group; without key
  // columns, all usable rows.
  std::vector<RowStart> rows;
  std::vector<uint32_t> groupStart;  // larger group g is rows[groupStart[g], groupStart[g + 1])
  std::vector<uint64_t, UnsetValues<uint64_t>> slots;  // see index_slots.h; 0 is a free slot
  // The slots are cut into regionMask + 1 regions of regionSlots slots each,
  // the first regionHomes of them homes (see index_slots.h).
  std::size_t regionSlots = 0;
  std::size_t regionHomes = 0;
  std::size_t regionMask = 0;
};

// An index knows nothing of its relation but its rows' starts: each lookup
// is given the relation it indexes, so that a record that moves never
// leaves an index pointing at its old place.
struct RowIndex {
  Slice<int32_t> keyCols;  // the plan's; the index does not keep them alive
  // None for a survey or a relation of at most one row: a join line of many
  // one-row relations keeps an index per relation, so the arrays are kept
  // apart from the record.
  std::unique_ptr<IndexTable> table;
  int32_t usableRows = 0;
  // Whether the relation has one row, and it is usable: that row starts at
  // 0, so it needs no array.
  bool oneRow = false;
};

// Bits of a slot that hold a row's start: starts of row texts must stay
// below kMaxRowStart for a relation to be indexed.
constexpr int kRowStartBits = 40;
constexpr RowStart kMaxRowStart = (RowStart{1} << kRowStartBits) - 1;

// Indexes the rows of `t` whose self-paired cells agree, by the cells of the
// plan's key columns. Without key columns all those rows form one group; a
// relation of at most one row is kept without a table.
// The plan's lists must outlive the index, its lookups be given `t` (or a
// copy of its record), and the text of `t` be shorter than kMaxRowStart. A large relation is
// indexed by the workers of `pool`; the index is the same whatever their number.
RowIndex buildIndex(const Tabla& t, const StepPlan& plan, Pool& pool);

// The count of an index's usable rows without the rows: for
// the first step, whose relation the join walks in place.
RowIndex surveyRows(const Tabla& t, const StepPlan& plan);

// Whether the cells of `row` (a whole row, as from rowAt) agree on each of
// the plan's self-paired columns, when it has some.
bool selfPairsHold(const StepPlan& plan, std::string_view row, Cells& cells);

// Whether the cells of `row` agree on each of the plan's self-paired
// columns, for any plan; `cells` is scratch space. Inline, as every
// row read in order asks it and most plans have no self pairs.
inline bool selfPairsAgree(const StepPlan& plan, std::string_view row, Cells& cells) {
  return plan.selfPairs.empty() || selfPairsHold(plan, row, cells);
}

// The rows whose key cells equal `key`, in row order; empty when none do.
// An index without key columns gives all its rows whatever `key` is. A
// group of one row is handed out through `single`, which must outlive the
// span.
// `t` is the relation that `index` indexes, in every lookup below.
RowSpan findRows(const RowIndex& index, const Tabla& t, const std::string_view* key,
                 RowStart& single);

// What findRowsBatch works in, kept from batch to batch so that a batch
// takes and clears no memory: the rows of one-row spans, which the spans
// point into, each lookup's hash and first candidate slot, and the
// lookups that found a larger group.
struct LookupScratch {
  std::vector<RowStart> singles;
  std::vector<uint64_t> hashes;
  std::vector<std::size_t> at;
  std::vector<uint32_t> several;
};

// findRows for many keys at once: keys[i * width, (i + 1) * width) is key i,
// spans[i] receives its rows, backed by `scratch` until its next use. The
// memory that the lookups touch is fetched in overlapping rounds first, so
// that their cache misses overlap instead of following one another.
void findRowsBatch(const RowIndex& index, const Tabla& t, const Cells& keys, std::size_t width,
                   std::vector<RowSpan>& spans, LookupScratch& scratch);

// All rows of an index without key columns (none for a survey).
RowSpan allRows(const RowIndex& index);

// The largest number of rows that one lookup can give.
std::size_t largestGroup(const RowIndex& index);

}  // namespace natjoin
