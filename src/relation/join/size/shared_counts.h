// Counts the rows of a join without handing out each one.
//
// The rows that complete a partial row from step s on depend only on the
// cells of the partial row that the keys of steps s and after take (its
// frontier). Each distinct frontier is counted once and remembered, so a
// chain whose rows share their keys is counted in time of the order of its
// relations' rows, not of its result: a refusal of billions of rows takes
// a moment.
#pragma once

#include <cstdint>

#include "relation/join/walk/join_walk.h"

namespace natjoin {

struct SharedCount {
  bool done = false;  // false: it gave up, as it would have made `work` lookups
  uint64_t rows = 0;  // when done: the rows, or `limit` + 1 when there are more
};

// The rows of the walk over `in`, with at most `work` lookups; the count
// stops as soon as it passes `limit`.
SharedCount countShared(const JoinInput& in, uint64_t limit, uint64_t work);

}  // namespace natjoin
