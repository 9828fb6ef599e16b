// Freeing a run's arrays at its end without the wait of freeing them on
// one thread. A thread that frees an array gives its pages back one by one,
// a few milliseconds for 100 MB: a large input's arrays, freed as the
// process ends, took a tenth of its run at fifteen processors. The workers
// give the pages back first, a few MiB a morsel, so that the frees find
// none left.
#pragma once

#include <memory>
#include <vector>

#include "relation/join/join.h"
#include "relation/parallel/pool.h"
#include "relation/tabla.h"

namespace natjoin {

// Frees the join and the relations (they are left empty). With several
// workers, and where the system can, the pages of their large arrays are
// given back on the workers of `pool` first. Only once nothing will read
// the relations or the join again; throws nothing that memory runs out.
void releaseRun(std::unique_ptr<PreparedJoin>& join, std::vector<Tabla>& relations, Pool& pool);

}  // namespace natjoin
