#include "driver/read/index_ahead.h"

#include <algorithm>
#include <functional>
#include <system_error>

#include "driver/helper_threads.h"
#include "relation/definitions.h"

namespace natjoin {

namespace {

// Planning a step looks at every relation and column before it.
constexpr std::size_t kMostRelations = 256;
constexpr std::size_t kMostColumns = 4096;

#if defined(NATJOIN_NO_EARLY_INDEX)
constexpr bool kEnabled = false;
#else
constexpr bool kEnabled = true;
#endif

bool pays(const std::vector<Tabla>& relations, std::size_t k) {
  if (!kEnabled || k == 0 || k >= kMostRelations) return false;
  if (!helperThreadPays(HelperWork::indexAhead, relations[k].rowNumber)) return false;
  return uint64_t{relations[k].matrix->text.size()} <= kMaxRowStart &&
         columnCount(relations, k + 1) <= kMostColumns;
}

// Builds the indexes in the queue, the worker only those released;
// called and left with `lock` held. A failed build is dropped, and nothing
// escapes the worker: the join builds that index again and meets the
// failure itself.
void buildQueued(IndexAhead& ahead, std::unique_lock<std::mutex>& lock, bool onWorker) {
  while (!ahead.queue.empty() && (!onWorker || ahead.released > 0)) {
    EarlyIndex early = std::move(ahead.queue.front());
    ahead.queue.pop_front();
    if (ahead.released > 0) --ahead.released;
    lock.unlock();
    try {
      buildEarlyIndex(early);
      lock.lock();
      ahead.built.push_back(std::move(early));
    } catch (...) {
      if (!lock.owns_lock()) lock.lock();
    }
  }
}

void work(IndexAhead& ahead) {
  std::unique_lock<std::mutex> lock(ahead.mutex);
  buildQueued(ahead, lock, true);
  ahead.working = false;
}

bool isFor(const EarlyIndex& e, std::size_t k) {
  return e.steps.relation[0] == static_cast<int32_t>(k);
}

}  // namespace

IndexAhead::~IndexAhead() {
  {
    const std::lock_guard<std::mutex> lock(mutex);
    queue.clear();  // not needed any more: only the build in progress is waited for
  }
  if (worker.joinable()) worker.join();
}

void indexAhead(IndexAhead& ahead, const std::vector<Tabla>& relations, std::size_t k) {
  if (!pays(relations, k)) return;
  EarlyIndex planned = planEarlyIndex(relations, k);
  std::unique_lock<std::mutex> lock(ahead.mutex);
  // A block read again replaces the relation: what was planned or built for
  // it is stale (the join would not take it, as its rows differ), so it
  // goes now; a build in progress is dropped by the join.
  auto& queue = ahead.queue;
  queue.erase(std::remove_if(queue.begin(), queue.end(), [&](auto& e) { return isFor(e, k); }),
              queue.end());
  ahead.released = std::min(ahead.released, queue.size());
  auto& built = ahead.built;
  built.erase(std::remove_if(built.begin(), built.end(), [&](auto& e) { return isFor(e, k); }),
              built.end());
  queue.push_back(std::move(planned));
}

void readingOn(IndexAhead& ahead) {
  std::unique_lock<std::mutex> lock(ahead.mutex);
  ahead.released = ahead.queue.size();
  if (ahead.working || ahead.released == 0) return;
  // The worker has left its loop (or never ran): it ends at once.
  if (ahead.worker.joinable()) ahead.worker.join();
  ahead.working = true;
  try {
    ahead.worker = std::thread(work, std::ref(ahead));
  } catch (const std::system_error&) {
    ahead.working = false;  // takeIndexesAhead builds the queue on the calling thread
  }
}

std::vector<EarlyIndex> takeIndexesAhead(IndexAhead& ahead) {
  std::unique_lock<std::mutex> lock(ahead.mutex);
  buildQueued(ahead, lock, false);  // reading is over: the calling thread helps
  lock.unlock();
  if (ahead.worker.joinable()) ahead.worker.join();
  return std::move(ahead.built);
}

}  // namespace natjoin
