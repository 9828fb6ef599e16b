// The natural join of all relations, computed without forming their product.
//
// The result is exactly what productJoin defines: the distinct column
// definitions in order of first appearance; the combinations of one row of
// each relation that agree on every set of equal definitions, in product
// order (the last relation's row changes fastest); the cells of the leftmost
// column of each set. The relations are walked in order, depth first, and
// each relation after the first offers, through a hash index, only its rows
// that agree with the partial row. The rows of the first relation are cut
// into pieces that threads walk side by side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "relation/tabla.h"

namespace natjoin {

enum class JoinStatus {
  ok,
  tooManyRows,  // the result would hold more rows than int32_t counts
  tooLarge,     // the result's storage would exceed the byte budget
};

struct JoinOutcome {
  JoinStatus status = JoinStatus::ok;
  Tabla relation;  // named "result"; default state unless status is ok
};

// Joins `relations` in their order, on at most `threads` threads (0: as many
// as the machine runs at once). The indexes and the result's own storage
// may take at most `byteBudget` bytes; a larger result is refused before it
// is built. With no relations the outcome is ok and the relation in the
// default state. The result's cells are copies: it does not refer to
// `relations`.
JoinOutcome indexJoin(const std::vector<Tabla>& relations, std::size_t byteBudget,
                      std::size_t threads = 0);

// Joins the first relNumber relations of tablak into result. With relNumber
// 0 or less, result stays as it is. On a refusal result stays as it is too.
JoinStatus execJoin(std::size_t byteBudget = SIZE_MAX);

}  // namespace natjoin
