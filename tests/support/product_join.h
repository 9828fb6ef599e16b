// The natural join computed literally, as its definition reads: the product
// of all relations, then every row removed in which two columns of equal
// definition differ, then every later copy of a column removed. Its cost
// grows with the product, so the tool computes the same relation with
// the join of relation/join/ (collected by indexJoin, index_join.h); this
// one is the reference that tests hold it against.
#pragma once

#include <vector>

#include "relation/tabla.h"

namespace natjoin {

// The join of `relations` in their order, named "result"; the default state
// when there are none.
Tabla productJoin(const std::vector<Tabla>& relations);

}  // namespace natjoin
