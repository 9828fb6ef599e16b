// Indexes built while the input is still being read.
//
// Once a relation's block is read, the step that the relation takes in a
// walk that keeps the join line's order is known (it depends only on the
// relations before it), so its index can be built while later blocks are
// read. The join takes such an index in place of building its own when its
// plan gives the relation the same key and self-paired columns and the
// relation still has the rows indexed; otherwise the index is dropped.
#pragma once

#include <cstdint>
#include <vector>

#include "relation/join/index/row_index.h"
#include "relation/join/plan/join_plan.h"

namespace natjoin {

// Moving a record keeps its index valid; copying does not.
struct EarlyIndex {
  Tabla relation;   // as indexed; keeps its rows alive
  WalkSteps steps;  // the relation's step, alone; its relation is the position on the join line
  RowIndex index;
};

// The early index of relations[k] (k > 0), planned but not built; its
// relation is a copy, so later changes to `relations` do not reach it.
EarlyIndex planEarlyIndex(const std::vector<Tabla>& relations, std::size_t k);

// Builds the planned index. The record must stay in place until it returns.
void buildEarlyIndex(EarlyIndex& early);

// Moves into `index` the early index that serves `step` of a join of
// `relations`, if one in `early` does; true then.
bool takeEarlyIndex(std::vector<EarlyIndex>& early, const std::vector<Tabla>& relations,
                    const StepPlan& step, RowIndex& index);

}  // namespace natjoin
