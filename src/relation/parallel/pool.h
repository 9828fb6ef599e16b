// The one pool of workers that every parallel stage of a run takes its work
// from.
//
// A stage cuts its work into morsels, numbered from 0, and hands the pool a
// task to run on each; the workers take the next morsel not yet taken as
// each becomes free, so the same code runs on one processor or many and no
// stage is written for a number of threads. The calling thread is worker 0
// and takes morsels too; a pool of one worker starts no thread, and a pool
// starts its threads only when a stage first gives it more than one morsel.
// Stages never start threads themselves.
//
// A task that throws stops the handing out of morsels; the first exception
// is rethrown once, on the calling thread, after every worker has left the
// stage. Tasks must not use the pool they run on.
#pragma once

#include <climits>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace natjoin {

// The order in which the morsels of forEachMorselInOrder hand out their
// results: morsel k's turn comes once every morsel before it has ended.
class Turns {
 public:
  // Blocks until morsel `k` has its turn; false when the stage was stopped.
  // `whileWaiting`, if given, is called a few times a second meanwhile.
  bool waitFor(int64_t k, const std::function<void()>& whileWaiting = {});

 private:
  friend class Pool;
  void reset();
  void pass();  // the morsel whose turn it is has ended
  void stop();  // every wait, now or later, returns false

  std::mutex mutex_;
  std::condition_variable changed_;
  int64_t head_ = 0;
  bool stopped_ = false;
};

class Pool {
 public:
  // A pool of `workers` workers (at least 1). `morselScale`, when not 0,
  // replaces every stage's morsel size by that many of the stage's units:
  // only tests set it, so that small inputs cross morsel boundaries.
  explicit Pool(int32_t workers, int64_t morselScale = 0);
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;
  ~Pool();

  int32_t workers() const { return workers_; }

  // The morsel size a stage should use: `preferred` units, or the test's.
  int64_t morselSize(int64_t preferred) const {
    return morselScale_ > 0 ? morselScale_ : preferred;
  }

  // Calls task(morsel, worker) once for each morsel in [0, count) and
  // returns when all have run; `worker` is in [0, workers()), and no two
  // tasks run at once with the same worker number.
  void forEachMorsel(int64_t count, const std::function<void(int64_t, int32_t)>& task);

  // forEachMorsel whose tasks may wait for their turn (Turns::waitFor) to
  // hand out what they made in morsel order. Morsels are taken in order,
  // so the oldest morsel still running never waits. Only workers below
  // `mostWorkers` take part: a stage that keeps buffers per worker may
  // have fewer buffers than the pool has workers.
  void forEachMorselInOrder(int64_t count,
                            const std::function<void(int64_t, int32_t, Turns&)>& task,
                            int32_t mostWorkers = INT32_MAX);

 private:
  struct Stage;
  void startThreads();
  void runThread(int32_t worker);
  void takeMorsels(Stage& stage, int32_t worker);
  void run(Stage& stage);

  int32_t workers_;
  int64_t morselScale_;
  std::vector<std::thread> threads_;
  bool started_ = false;
  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  Stage* stage_ = nullptr;
  uint64_t generation_ = 0;  // counts the stages handed out
  int32_t busy_ = 0;         // threads still in the current stage
  bool quit_ = false;
  Turns turns_;
};

}  // namespace natjoin
