// The usable rows of one relation, grouped by the cells of its key columns,
// so that the join finds the rows that agree with a partial row in one
// lookup and in row order.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "relation/join_plan.h"
#include "relation/prefetch.h"
#include "relation/tabla.h"

namespace natjoin {

// A run of row positions, in row order.
struct RowSpan {
  const int32_t* begin = nullptr;
  const int32_t* end = nullptr;
  std::size_t size() const { return static_cast<std::size_t>(end - begin); }
};

struct RowIndex {
  const Tabla* relation = nullptr;
  std::vector<int32_t> keyCols;
  BigVector<int32_t> rows;        // group g is rows[groupStart[g], groupStart[g + 1])
  BigVector<int32_t> groupStart;  // one more entry than there are groups
  BigVector<uint64_t> slots;      // hash tag << 32 | (group + 1); 0 is a free slot
};

// Indexes the rows of `t` whose self-paired cells agree, by the cells of the
// plan's key columns. Without key columns all those rows form one group.
// `t` must outlive the index.
RowIndex buildIndex(const Tabla& t, const RelationPlan& plan);

// The rows whose key cells equal `key`, in row order; empty when none do.
// An index without key columns gives all its rows whatever `key` is.
RowSpan findRows(const RowIndex& index, const Cells& key);

// findRows for many keys at once: keys[i * width, (i + 1) * width) is key i
// and spans[i] receives its rows. The memory that the lookups touch is
// fetched in overlapping rounds first, so their cache misses overlap instead
// of following one another.
void findRowsBatch(const RowIndex& index, const Cells& keys, std::size_t width,
                   std::vector<RowSpan>& spans);

// The rows of group `g`.
RowSpan groupRows(const RowIndex& index, std::size_t g);
std::size_t groupCount(const RowIndex& index);

}  // namespace natjoin
