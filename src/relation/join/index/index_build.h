// Building the hash table of a RowIndex: its rows grouped by key, each
// group in row order, on the workers of a pool.
#pragma once

#include "relation/join/index/row_index.h"
#include "relation/join/plan/join_plan.h"
#include "relation/parallel/pool.h"

namespace natjoin {

// Fills the table of `index`, whose key columns (at least one) and empty
// table are set, with the usable rows of `t` (two or more rows), and counts
// them in `usableRows`. The table's regions (see
// index_slots.h) are built by the pool's workers, each region by one.
void buildTable(RowIndex& index, const Tabla& t, const StepPlan& plan, Pool& pool);

}  // namespace natjoin
