#include "driver/workers.h"

#include <algorithm>
#include <thread>

#if defined(_WIN32)
#define NOMINMAX
#include <windows.h>
#elif defined(__linux__)
#include <sched.h>
#endif

#include "driver/memory.h"

namespace natjoin {

namespace {

// WebAssembly built without thread support (the browser page's build) has
// std::thread, but starting one fails.
#if (defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)) || defined(NATJOIN_NO_PARALLEL)
constexpr bool kThreads = false;
#else
constexpr bool kThreads = true;
#endif

// More workers than this only add scratch space.
constexpr int32_t kMostWorkers = 256;

int32_t allowedProcessors() {
#if defined(_WIN32)
  DWORD_PTR process = 0, system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    int32_t count = 0;
    for (; process != 0; process &= process - 1)
      ++count;
    return count;
  }
#elif defined(__linux__)
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof(set), &set) == 0) return CPU_COUNT(&set);
#endif
  return static_cast<int32_t>(std::thread::hardware_concurrency());
}

}  // namespace

int32_t runWorkers() {
  if (!kThreads || addressSpaceLimited()) return 1;
  return std::clamp(allowedProcessors(), 1, kMostWorkers);
}

}  // namespace natjoin
