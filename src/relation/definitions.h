// Every column's definition (name and type) as a number: equal definitions,
// equal numbers, given in order of first appearance. The plan and the
// checks on columns work on these numbers, so their cost follows the number
// of columns.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "relation/ragged.h"
#include "relation/tabla.h"

namespace natjoin {

struct Definitions {
  Ragged<int32_t> ofColumn;  // per relation, per column
  std::size_t count = 0;
};

Definitions numberDefinitions(const std::vector<Tabla>& relations);

// The columns of all relations together; of the first `count` of them.
std::size_t columnCount(const std::vector<Tabla>& relations);
std::size_t columnCount(const std::vector<Tabla>& relations, std::size_t count);

// A hash of a text, for tables keyed by names and types.
uint64_t hashText(std::string_view text);

}  // namespace natjoin
