// How the relations' columns tie them together, as far as a user would
// want to know: columns that look alike but are not joined, and relations
// that nothing joins, so that the result holds their product.
#pragma once

#include <cstdint>
#include <vector>

#include "relation/tabla.h"

namespace natjoin {

// A column whose name an earlier relation has with another type: the two
// are separate columns.
struct TypeClash {
  int32_t relation, column;            // the later one
  int32_t firstRelation, firstColumn;  // where the name first appears
};

// Each name's first definition against the later columns of other
// relations with that name and another type; within a relation such
// columns are separate too, but they are the writer's own choice there.
std::vector<TypeClash> typeClashes(const std::vector<Tabla>& relations);

// The relations in groups that share columns, directly or through other
// relations: per relation, the first relation of its group. Relations of
// different groups meet in their product.
//   linkedGroups(R(a), S(b), T(a)) == {0, 1, 0}
std::vector<int32_t> linkedGroups(const std::vector<Tabla>& relations);

}  // namespace natjoin
