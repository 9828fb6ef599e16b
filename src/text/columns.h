// Column definitions: the part of a header line after the relation's name.
//
// Normalisation has removed the blanks, so a declaration such as "b char(20)"
// arrives as "bchar20". Name and type are told apart by the words "char" and
// "int" alone; these are the only types the tool knows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/column_name.h"

namespace natjoin {

// The type text of one column element: from its first "char" to its end;
// else "int" when it holds "int" anywhere; else empty. Case counts.
//   findType("bchar20") == "char20";  findType("printer") == "int";  findType("x") == ""
std::string findType(std::string_view element);

// Exactly `n` column definitions cut from `text` after normalising it again
// (replaceES). Each comma ends an element; its type is findType(element), its
// name the element with that type removed by replaceAll and then its blanks
// removed. Records the text does not reach stay empty.
//   fillColumnNames("aint,bchar20,", 2) == {{"a", "int"}, {"b", "char20"}}
//   fillColumnNames("pointint,", 1) == {{"point", "int"}}  (one "int" survives the scan)
std::vector<ColumnName> fillColumnNames(std::string_view text, int32_t n);

}  // namespace natjoin
