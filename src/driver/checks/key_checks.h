// Warnings about joins that meet on few or no values, or columns that do
// not pair, where a plain normalisation (text/key_forms.h) shows what the
// writers meant: "007" against "7", "Anna" against "anna". They look at a
// bounded sample of the relations, so that their cost stays small, and say
// nothing where the keys meet as they should.
#pragma once

#include <vector>

#include "driver/checks/diagnostics.h"
#include "relation/tabla.h"

namespace natjoin {

// Columns of two relations whose names differ only in letter case, accents
// or characters that cannot be seen, with one type: they are not joined.
void checkNearMissNames(Diagnostics& d, const std::vector<Tabla>& relations);

// The names above, then the pairs of join columns whose values meet on
// fewer values than they would under one of the key forms: the form that
// gains most, how many rows it would join, and one example pair with its
// lines.
void checkNearMisses(Diagnostics& d, const std::vector<Tabla>& relations);

}  // namespace natjoin
