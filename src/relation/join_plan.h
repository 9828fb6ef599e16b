// What the join needs to know of the relations' columns before it looks at
// a single row: which columns reach the result, which columns of a relation
// must agree among themselves, and on which cells each relation meets the
// relations before it.
#pragma once

#include <cstdint>
#include <vector>

#include "relation/tabla.h"

namespace natjoin {

// A cell of the partial row: column `column` of the row chosen at `level`.
struct CellRef {
  int32_t level;
  int32_t column;
};

struct RelationPlan {
  // Columns whose definition appears here first, in order: what this
  // relation adds to each result row.
  std::vector<int32_t> keptCols;
  // Pairs (k, j), k < j, of columns of this relation with equal definitions,
  // k the first of them: a row is used only when its cells agree.
  std::vector<std::pair<int32_t, int32_t>> selfPairs;
  // One column for each definition that an earlier relation has too, and
  // the cell of the partial row that it must equal, ordered by that cell's
  // place in the partial row.
  std::vector<int32_t> keyCols;
  std::vector<CellRef> keySources;
};

struct JoinPlan {
  std::vector<ColumnName> columns;  // distinct definitions, in order of first appearance
  std::vector<RelationPlan> relations;
};

JoinPlan planJoin(const std::vector<Tabla>& relations);

}  // namespace natjoin
