// Writes the rows of a join on the workers of a pool, in product order.
//
// The first relation's rows are cut into morsels; each worker walks the
// next morsel not yet taken and formats its rows into a piece of bytes of
// its own, committed to the output in morsel order by the pool (InOrder):
// a morsel that ends early leaves its piece waiting and its worker goes on.
// A piece holds at most kPieceBytes, and a morsel that writes more waits
// for its turn, and a bounded number of morsels run ahead, so memory stays
// bounded whatever one row of the first relation yields. With one worker
// the same code runs on the calling thread. A walk that leaves product
// order has each worker restore the order of its morsels' groups (each
// group lies within one row of the first relation), in a room of its own:
// workers whose rooms would together pass 64 MiB are not made. The calling
// thread alone writes a join that does not walk in ranges (walksInRanges).
#pragma once

#include <cstdint>

#include "driver/progress.h"
#include "driver/write/line_writer.h"
#include "relation/join/join.h"
#include "relation/parallel/pool.h"

namespace natjoin {

// The bytes a morsel's lines are meant to take, when each row of the first
// relation yields about one result row: enough that handing a morsel out
// costs little beside it, few enough that the pieces waiting for their
// turn stay small and many morsels keep every worker busy to the end.
constexpr std::size_t kMorselBytes = std::size_t{1} << 15;
// Each worker's line buffer, and the most bytes a morsel keeps before its
// turn: a morsel that writes more waits for its turn.
constexpr std::size_t kWorkerBuffer = std::size_t{1} << 16;
constexpr std::size_t kPieceBytes = std::size_t{1} << 18;

// Appends the rows of `join` to `output`, as writeResult's rows, on the
// workers of `pool`; the calling thread shows `progress`, if given. Returns
// the number of rows written. A failed write leaves `output` failed, with
// the system's reason in its error; an exception on any worker stops them
// all and reaches the caller. Where there is no memory for a buffer per
// worker, one worker writes.
uint64_t writeRows(const PreparedJoin& join, LineWriter& output, Pool& pool,
                   Progress* progress = nullptr);

}  // namespace natjoin
