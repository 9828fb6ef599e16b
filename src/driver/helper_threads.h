// The one rule for starting a helper thread. Every piece of the run that
// can share its work with a second thread asks here first, with the size of
// the work at hand; a piece whose thread is refused, or cannot start, does
// the work on the calling thread, the same, only slower.
#pragma once

#include <cstdint>

namespace natjoin {

// The kinds of work that a helper thread may take.
enum class HelperWork {
  indexAhead,  // indexing a relation already read while later blocks are read
  writeRows,   // walking and writing half of a large result's rows
};

// Whether a helper thread pays for `work` of `rows` rows (of the relation to
// index; of the first relation of a result). It does when the build can
// start threads, there is a second processor, no address-space limit
// (ulimit -v) that a thread's stack and arena would count against, and the
// work is large enough that the thread is not mostly the cost of its own
// start.
bool helperThreadPays(HelperWork work, int64_t rows);

// Rows of one helper's share of writeRows: the first relation is walked in
// chunks of this many rows, taken in turn by the two threads.
constexpr int32_t kWriteChunkRows = 1 << 13;

}  // namespace natjoin
