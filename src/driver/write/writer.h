// Writes the result section after the input copy: the schema line
// "result( a char(10), b int)", one line per row with the cells separated
// by ", ", and one empty line. The rows go from the join straight into the
// output, as the join makes them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "driver/progress.h"
#include "driver/write/line_writer.h"
#include "relation/join/join.h"
#include "relation/parallel/pool.h"

namespace natjoin {

// A type text as a header line writes it: a text that contains "char" as
// "char(" + what follows its first "char" + ")", any other unchanged.
//   printedType("char10") == "char(10)";  printedType("char") == "char()"
std::string printedType(std::string_view type);

// Appends the result section to `output`: the schema line of result, the
// rows of `join` (as execJoin prepared it), if any, made on the workers of
// `pool`, and the empty last line. Returns the number of rows written; a
// long writing shows its `progress`, if given.
uint64_t writeResult(LineWriter& output, const PreparedJoin* join, Pool& pool,
                     Progress* progress = nullptr);

}  // namespace natjoin
