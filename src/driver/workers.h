// How many workers a run's pool has: the one rule for parallel work.
#pragma once

#include <cstdint>

namespace natjoin {

// The processors this process may run on (its affinity mask, not the
// machine's count), or 1 where threads cannot start or do not pay: a build
// without threads (the browser page's), a build with parallel work switched
// off, or an address-space limit (ulimit -v), against which each thread's
// stack and arena would count. Small inputs need no rule of their own: a
// stage with a single morsel of work starts no thread.
int32_t runWorkers();

}  // namespace natjoin
