// Warnings that the relations read show together: columns that look alike
// but are not joined, and relations that nothing joins.
#pragma once

#include <cstdint>
#include <vector>

#include "driver/checks/diagnostics.h"
#include "relation/tabla.h"

namespace natjoin {

// Columns of one name and different types in two relations.
void checkColumnTypes(Diagnostics& d, const std::vector<Tabla>& relations);

// Relations whose block holds no row, while another relation has rows: the
// result is empty because of them.
void checkEmptyRelations(Diagnostics& d, const std::vector<Tabla>& relations);

// Relations that share no column, directly or through others, when their
// product gave the result more rows (`rows`) than any relation has. A
// warning when the file shows signs of a misspelt declaration, else a note.
void checkProducts(Diagnostics& d, const std::vector<Tabla>& relations, uint64_t rows);

}  // namespace natjoin
