// The tool's join collected into a relation, so that tests and fuzz targets
// can hold it against the literal join (product_join.h). The tool itself
// never holds the result: it writes the rows as the join makes them.
#pragma once

#include <vector>

#include "relation/join/join.h"

namespace natjoin {

// The whole join as a relation named "result"; the default state when there
// are no relations.
struct JoinOutcome {
  JoinStatus status = JoinStatus::ok;
  Tabla relation;
};
// Built on the workers of `pool`, or on the calling thread alone when none
// is given.
JoinOutcome indexJoin(const std::vector<Tabla>& relations, Pool* pool = nullptr);

}  // namespace natjoin
