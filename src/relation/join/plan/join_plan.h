// What the join needs to know of the relations' columns before it looks at
// a single row: which columns reach the result, in which order the
// relations are walked, and on which cells each relation meets the
// relations walked before it.
//
// The walk follows the join line, except where a relation shares no column
// with the relations before it while a later one does: then the later one
// is walked first, so that the walk never forms a product that a later
// relation would only filter. Such a walk hands its rows out of product
// order, and the join puts them back (product_order.h).
//   planJoin(R(a), S(b), T(a,b)): walk R, T (key a), S (key b); sharedPrefix 1
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "relation/ragged.h"
#include "relation/tabla.h"

namespace natjoin {

// A cell of the partial row: column `column` of the row chosen at walk step
// `step`.
struct CellRef {
  int32_t step;
  int32_t column;
};

// One step of the walk: a relation and how its rows are found. The lists
// are views into the WalkSteps that the step was planned into.
struct StepPlan {
  int32_t relation = 0;  // position on the join line
  // Pairs (k, j), k < j, of columns of this relation with equal definitions,
  // k the first of them: a row is used only when its cells agree.
  Slice<std::pair<int32_t, int32_t>> selfPairs;
  // One column for each definition that a relation walked earlier has too,
  // and the cell of the partial row that it must equal, ordered by that
  // cell's place in the partial row.
  Slice<int32_t> keyCols;
  Slice<CellRef> keySources;
};

// The steps of a walk, their lists kept in one array per kind, so that a
// join line of many relations costs a few bytes per step. Moving keeps the
// views that operator[] handed out valid; copying does not.
struct WalkSteps {
  std::vector<int32_t> relation;
  Ragged<std::pair<int32_t, int32_t>> selfPairs;
  Ragged<int32_t> keyCols;
  Ragged<CellRef> keySources;

  std::size_t size() const { return relation.size(); }
  void reserve(std::size_t steps) {
    relation.reserve(steps);
    selfPairs.reserveLists(steps);
    keyCols.reserveLists(steps);
    keySources.reserveLists(steps);
  }
  // Gives back what the lists reserved beyond their items; views handed out
  // before are invalid after it.
  void shrinkToFit() {
    selfPairs.items.shrink_to_fit();
    keyCols.items.shrink_to_fit();
    keySources.items.shrink_to_fit();
  }
  StepPlan operator[](std::size_t s) const {
    return {relation[s], selfPairs[s], keyCols[s], keySources[s]};
  }
};

struct JoinPlan {
  // Per relation, in join-line order: the columns whose definition appears
  // there first, in order: what that relation adds to each result row.
  Ragged<int32_t> keptCols;
  WalkSteps steps;  // the walk, one step per relation
  // How many first steps walk the join line's first relations in order;
  // all of them when the walk keeps the join line's order.
  std::size_t sharedPrefix = 0;
};

// The plan of the join of `relations`; without `walked`, only its columns
// and kept columns (for a join that has no rows to walk).
JoinPlan planJoin(const std::vector<Tabla>& relations, bool walked = true);

// The result's columns: the distinct definitions of `relations`, in order
// of first appearance (the kept columns' definitions, relation by relation).
std::vector<ColumnName> keptDefinitions(const std::vector<Tabla>& relations, const JoinPlan& plan);

// The step of the last of `relations` in a walk that keeps their order (the
// only step of the lists returned): what planJoin gives that relation
// whenever its walk keeps the join line's order that far, as the steps
// depend only on the relations walked before.
WalkSteps planLastInOrder(const std::vector<Tabla>& relations);

// Whether the walk hands its rows out in product order.
inline bool walksInProductOrder(const JoinPlan& plan) {
  return plan.sharedPrefix == plan.steps.size();
}

}  // namespace natjoin
