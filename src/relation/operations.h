// Relations built from others, one step at a time: the Cartesian product and
// the removal of one column or one row. Each builds new arrays, copies the
// definitions and cells it keeps, and leaves its inputs unchanged. Together
// they are the literal definition of the join; the tool's join
// (relation/join/join.h) reaches the same result without forming the
// product, and the tests hold it against these (tests/support/product_join.h).
#pragma once

#include <cstdint>

#include "relation/tabla.h"

namespace natjoin {

// The product, named "retVal": the left columns then the right ones (none
// removed), and for each left row in turn one row per right row in turn.
//   rows (x), (y) times rows (1), (2) give (x,1), (x,2), (y,1), (y,2)
Tabla doDirekt(const Tabla& left, const Tabla& right);

// `t` without its column at `j` (0 <= j < colNumber), unnamed. The row count
// stays, so removing the only column leaves rows without cells.
Tabla delCol(const Tabla& t, int32_t j);

// `t` without its row at `p` (0 <= p < rowNumber), unnamed.
Tabla delRow(const Tabla& t, int32_t p);

}  // namespace natjoin
