#include "driver/helper_threads.h"

#include <thread>

#include "driver/memory.h"

namespace natjoin {

namespace {

// WebAssembly built without thread support (the browser page's build) has
// std::thread, but starting one fails: there, no helper is ever asked for.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kThreadsAvailable = false;
#else
constexpr bool kThreadsAvailable = true;
#endif

// Smaller relations index faster than a thread starts to pay.
constexpr int64_t kLeastIndexRows = 1 << 15;
// A result whose first relation fills fewer than two chunks leaves the
// second thread nothing to take.
constexpr int64_t kLeastWriteRows = 2 * int64_t{kWriteChunkRows};

int64_t leastRows(HelperWork work) {
  switch (work) {
    case HelperWork::indexAhead:
      return kLeastIndexRows;
    case HelperWork::writeRows:
      return kLeastWriteRows;
  }
  return INT64_MAX;
}

}  // namespace

bool helperThreadPays(HelperWork work, int64_t rows) {
  if (!kThreadsAvailable) return false;
  return rows >= leastRows(work) && std::thread::hardware_concurrency() > 1 &&
         !addressSpaceLimited();
}

}  // namespace natjoin
