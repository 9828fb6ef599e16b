// The list and row rules written as they are defined, one call per element
// or row, each scanning its whole text: slow, and plain enough to be read
// as the definition. The reader cuts the same rows in one pass
// (relation/matrix_builder.h); tests and fuzz targets hold it against these.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "relation/tabla.h"

namespace natjoin {

// Replaces the leftmost occurrence of `pattern` only; a text that does not
// contain it (isContain) comes back unchanged.
//   replaceFirst("xR1R1", "R1", "") == "xR1";  replaceFirst("abc", "", "-") == "-abc"
std::string replaceFirst(std::string_view text, std::string_view pattern,
                         std::string_view replacement);

// The first `n` elements of a comma-terminated list, in order; entries the
// list does not fill stay empty, elements after the n-th are not read. A
// negative `n` gives no entries.
//   fillTomb("R1,R2,", 4) == {"R1", "R2", "", ""}
std::vector<std::string> fillTomb(std::string_view text, int32_t n);

// Row `r` of a relation whose cells all follow one another in `data`, each
// ended by a comma, `n` to a row. Blanks are first removed from the whole
// text by the scan rule of replaceAll. The row is the cells ended by the
// commas numbered n*r+1 to n*(r+1), counting from 1; missing cells are empty
// and characters after the last comma never form a cell.
//   fillMatrix("1,x,2,y,", 2, 1) == {"2", "y"};  fillMatrix("1,x,2", 2, 1) == {"", ""}
std::vector<std::string> fillMatrix(std::string_view data, int32_t n, int32_t r);

// All `rowNumber` rows of `data` (a whole data text) as the reader's matrix
// builder cuts them, the text taken as one data line.
//   cutRows("1,x,2,y,", 2, 2) holds the rows "1,x," and "2,y,"
Matrix cutRows(std::string_view data, int32_t colNumber, int32_t rowNumber);

// A relation built from plain values.
Tabla makeTabla(std::string name, std::vector<ColumnName> columns,
                const std::vector<std::vector<std::string>>& rows);

}  // namespace natjoin
