// The one pool of workers that every parallel stage of a run takes its work
// from.
//
// A stage cuts its work into morsels, numbered from 0, and hands the pool a
// task to run on each; the workers take the next morsel not yet taken as
// each becomes free, so the same code runs on one processor or many and no
// stage is written for a number of threads. The calling thread is worker 0
// and takes morsels too; a pool of one worker starts no thread, and a pool
// starts its threads only when a stage first gives it more than one morsel.
// Stages never start threads themselves. A thread that has left a stage
// watches a short while for the next before it sleeps, as stages often
// follow one another faster than a sleeping thread wakes.
//
// A task that throws stops the handing out of morsels; the first exception
// is rethrown once, on the calling thread, after every worker has left the
// stage. Tasks must not use the pool they run on.
#pragma once

#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace natjoin {

// The order in which the morsels of forEachMorselInOrder hand out what they
// make: each morsel makes pieces of bytes, and the pieces are committed
// (written out, by the stage's `commit`) strictly in morsel order, one
// commit at a time. A morsel that ends before its turn leaves its last
// piece waiting, and its worker goes on to the next morsel; the worker that
// ends the oldest morsel commits the pieces waiting after it. Only a
// morsel whose piece grows past what it may hold waits for its turn and
// then commits as it goes. At most `window` morsels run ahead of the
// oldest one not yet committed, so that waiting pieces stay few.
class InOrder {
 public:
  // Blocks until morsel `k` has its turn: every earlier morsel is
  // committed and no commit runs. From then on its worker commits its
  // pieces itself (commit()). False when the stage was stopped.
  // `whileWaiting`, if given, is called a few times a second meanwhile.
  bool waitForTurn(int64_t k, const std::function<void()>& whileWaiting = {});

  // Commits `piece` of morsel `k`, whose turn has come (waitForTurn).
  void commit(std::string_view piece);

  // Morsel `k` has made its last piece: committed now when k's turn has
  // come (then also the pieces waiting after it), else kept until it does.
  // `piece` is left empty, with room for the worker's next piece.
  void finish(int64_t k, std::string& piece);

  // Blocks until morsel `k` may start: fewer than `window` morsels before
  // it are not yet committed. False when the stage was stopped.
  bool waitForRoom(int64_t k);

 private:
  friend class Pool;
  void reset(std::function<void(std::string_view)> commit, int64_t window);
  void stop();  // every wait, now or later, returns false
  // Commits the pieces waiting from `head_` on; called holding `lock`, as
  // the committer, which it then stops being.
  void commitWaiting(std::unique_lock<std::mutex>& lock);

  std::mutex mutex_;
  std::condition_variable changed_;
  std::function<void(std::string_view)> commit_;
  int64_t window_ = 1;
  int64_t head_ = 0;         // the oldest morsel not yet committed
  bool committing_ = false;  // some worker commits
  bool stopped_ = false;
  int32_t waiters_ = 0;
  std::map<int64_t, std::string> waiting_;  // last pieces of morsels ended early
  std::vector<std::string> spare_;          // pieces committed, kept for their room
};

// The rows [from, to) of morsel `k` of `morselRows` rows each, of a stage
// over `rows` rows; worked out in 64 bits, so that no count of rows up to
// INT32_MAX overflows.
//   morselRows(2, 10, 25) == {20, 25}
struct MorselRows {
  int32_t from, to;
};
MorselRows morselRows(int64_t k, int64_t morselRows, int32_t rows);

// How many morsels of `morselRows` rows cover `rows` rows.
int64_t morselCount(int64_t rows, int64_t morselRows);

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

  // forEachMorsel whose tasks hand what they make to `commit` in morsel
  // order (see InOrder): task(morsel, worker, order) ends by calling
  // order.finish(morsel, ...). Morsels are taken in order, so the oldest
  // morsel still running never waits. Only workers below `mostWorkers`
  // take part: a stage that keeps buffers per worker may have fewer
  // buffers than the pool has workers.
  void forEachMorselInOrder(int64_t count,
                            const std::function<void(int64_t, int32_t, InOrder&)>& task,
                            const std::function<void(std::string_view)>& commit,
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
  std::mutex mutex_;  // guards stage_, sleeping_, othersWoken_ and quit_
  std::condition_variable wake_, idle_;
  Stage* stage_ = nullptr;               // the stage open to threads, if any
  std::atomic<uint64_t> generation_{0};  // counts the stages handed out
  std::atomic<int32_t> busy_{0};         // threads in the current stage
  int32_t sleeping_ = 0;                 // threads waiting on wake_
  bool othersWoken_ = false;             // a thread of the current stage has woken the rest
  bool quit_ = false;
  InOrder order_;
};

}  // namespace natjoin
