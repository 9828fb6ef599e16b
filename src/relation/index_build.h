// Building the hash table of a RowIndex: its rows grouped by key, each
// group in row order.
#pragma once

#include "relation/join_plan.h"
#include "relation/row_index.h"

namespace natjoin {

// Fills the table of `index`, whose relation, key columns (at least one)
// and empty table are set, with the usable rows of its relation (two or
// more rows), and counts them in `usableRows`. With `twoThreads`, a large
// relation's rows are hashed and inserted by the caller and a second
// thread at once, each taking half of them; the table is the same.
void buildTable(RowIndex& index, const StepPlan& plan, bool twoThreads = false);

// buildTable's two halves in turn on the calling thread, the later half
// first, as when no second thread can be had; whatever the size. Every
// group whose rows lie in both halves has its first row come second.
void buildTableInTurn(RowIndex& index, const StepPlan& plan);

}  // namespace natjoin
