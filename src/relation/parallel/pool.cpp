#include "relation/parallel/pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <system_error>

namespace natjoin {

namespace {

// The morsels of forEachMorselInOrder that may run ahead of the oldest one
// not yet committed, for each worker: one being made, the rest waiting. At
// fifteen workers a morsel held up (a page fault, a slow lookup) stalled a
// window of two a worker. The writer's waiting pieces are at most 256 KiB
// each: a few MiB a worker.
constexpr int64_t kWindowPerWorker = 6;

}  // namespace

bool InOrder::waitForTurn(int64_t k, const std::function<void()>& whileWaiting) {
  constexpr auto kTick = std::chrono::milliseconds(200);
  std::unique_lock<std::mutex> lock(mutex_);
  const auto ready = [&] { return stopped_ || (head_ == k && !committing_); };
  ++waiters_;
  while (!changed_.wait_for(lock, kTick, ready)) {
    if (!whileWaiting) continue;
    lock.unlock();
    whileWaiting();
    lock.lock();
  }
  --waiters_;
  if (stopped_) return false;
  committing_ = true;
  return true;
}

void InOrder::commit(std::string_view piece) {
  if (!piece.empty()) commit_(piece);
}

void InOrder::finish(int64_t k, std::string& piece) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (stopped_) return;
  const bool mine = committing_ && head_ == k;  // the worker waited for its turn
  if (!mine && (head_ != k || committing_)) {
    std::string& kept = waiting_[k];
    kept.swap(piece);
    if (!spare_.empty()) {
      piece.swap(spare_.back());
      spare_.pop_back();
    }
    return;
  }
  committing_ = true;
  lock.unlock();
  commit(piece);
  piece.clear();
  lock.lock();
  ++head_;
  commitWaiting(lock);
}

void InOrder::commitWaiting(std::unique_lock<std::mutex>& lock) {
  for (auto next = waiting_.find(head_); next != waiting_.end(); next = waiting_.find(head_)) {
    std::string piece = std::move(next->second);
    waiting_.erase(next);
    lock.unlock();
    commit(piece);
    piece.clear();
    lock.lock();
    spare_.push_back(std::move(piece));
    ++head_;
  }
  committing_ = false;
  if (waiters_ > 0) changed_.notify_all();
}

bool InOrder::waitForRoom(int64_t k) {
  std::unique_lock<std::mutex> lock(mutex_);
  const auto ready = [&] { return stopped_ || k < head_ + window_; };
  if (!ready()) {
    ++waiters_;
    changed_.wait(lock, ready);
    --waiters_;
  }
  return !stopped_;
}

void InOrder::reset(std::function<void(std::string_view)> commit, int64_t window) {
  const std::lock_guard<std::mutex> lock(mutex_);
  commit_ = std::move(commit);
  window_ = std::max<int64_t>(window, 1);
  head_ = 0;
  committing_ = false;
  stopped_ = false;
  waiting_.clear();
}

void InOrder::stop() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
    waiting_.clear();
  }
  changed_.notify_all();
}

MorselRows morselRows(int64_t k, int64_t morselRows, int32_t rows) {
  const int64_t from = std::min<int64_t>(k * morselRows, rows);
  const int64_t to = std::min<int64_t>(from + morselRows, rows);
  return {static_cast<int32_t>(from), static_cast<int32_t>(to)};
}

int64_t morselCount(int64_t rows, int64_t morselRows) {
  return (rows + morselRows - 1) / morselRows;
}

// One stage's morsels as the workers take them.
struct Pool::Stage {
  int64_t count = 0;
  int32_t workers = INT32_MAX;  // the workers that take part
  std::function<void(int64_t, int32_t)> task;
  std::atomic<int64_t> next{0};
  std::atomic<bool> stopped{false};
  std::mutex mutex;          // guards error
  std::exception_ptr error;  // the first task's exception
};

Pool::Pool(int32_t workers, int64_t morselScale)
    : workers_(std::max<int32_t>(workers, 1)), morselScale_(morselScale) {}

Pool::~Pool() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
    generation_.fetch_add(1, std::memory_order_release);  // ends the spinning
  }
  wake_.notify_all();
  for (std::thread& thread : threads_)
    thread.join();
}

void Pool::startThreads() {
  started_ = true;
  for (int32_t w = 1; w < workers_; ++w) {
    try {
      threads_.emplace_back([this, w] { runThread(w); });
    } catch (const std::system_error&) {
      break;  // no more threads to be had: those started and the caller do the work
    }
  }
}

namespace {

// How long a thread that has left a stage, or a caller waiting for the
// threads to leave one, watches for the change before it sleeps. Most
// stages follow the one before within this time (a read buffer's cut, an
// index round: 218 of chain3 ×3's 252 stages at eight workers), and a
// sleeping thread takes as long to be woken: at eight workers an empty
// stage took 120 microseconds, with the watch 10.
#if defined(NATJOIN_NO_SPIN_WAIT)
constexpr auto kSpinTime = std::chrono::microseconds(0);
#else
constexpr auto kSpinTime = std::chrono::microseconds(200);
#endif

// Tells the processor that the thread spins, so that it gives the core's
// other thread, or the host of a virtual machine, the time meanwhile.
inline void pauseSpin() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

// Calls `done` until it holds or kSpinTime has passed; whether it held.
template <typename Done>
bool spinUntil(const Done& done) {
  if (kSpinTime.count() == 0) return done();
  const auto until = std::chrono::steady_clock::now() + kSpinTime;
  for (;;) {
    for (int i = 0; i < 64; ++i) {
      if (done()) return true;
      pauseSpin();
    }
    if (std::chrono::steady_clock::now() >= until) return done();
  }
}

}  // namespace

void Pool::runThread(int32_t worker) {
  uint64_t seen = 0;
  for (;;) {
    spinUntil([&] { return generation_.load(std::memory_order_acquire) != seen; });
    std::unique_lock<std::mutex> lock(mutex_);
    if (generation_.load(std::memory_order_relaxed) == seen) {
      ++sleeping_;
      wake_.wait(lock, [&] { return generation_.load(std::memory_order_relaxed) != seen; });
      --sleeping_;
    }
    if (quit_) return;
    seen = generation_.load(std::memory_order_relaxed);
    if (stage_ == nullptr) continue;  // the stage ended before this thread came
    Stage& stage = *stage_;
    busy_.fetch_add(1, std::memory_order_relaxed);
    // The first thread up wakes the others, so that the caller starts on
    // its morsel after one wake-up rather than after all of them.
    const bool wakeOthers = !othersWoken_ && sleeping_ > 0;
    othersWoken_ = true;
    lock.unlock();
    if (wakeOthers) wake_.notify_all();
    takeMorsels(stage, worker);
    if (busy_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      const std::lock_guard<std::mutex> relock(mutex_);  // so that no wait misses it
      idle_.notify_one();
    }
  }
}

void Pool::takeMorsels(Stage& stage, int32_t worker) {
  if (worker >= stage.workers) return;
  while (!stage.stopped.load(std::memory_order_relaxed)) {
    const int64_t morsel = stage.next.fetch_add(1);
    if (morsel >= stage.count) return;
    try {
      stage.task(morsel, worker);
    } catch (...) {
      const std::lock_guard<std::mutex> lock(stage.mutex);
      if (!stage.error) stage.error = std::current_exception();
      stage.stopped = true;
      order_.stop();
    }
  }
}

// The stage is handed to the threads; once every morsel is taken, threads
// that have not yet come to it find it gone, so that the caller waits only
// for those still running a morsel.
void Pool::run(Stage& stage) {
  if (stage.count > 1 && stage.workers > 1 && workers_ > 1 && !started_) startThreads();
  const bool shared = stage.count > 1 && stage.workers > 1 && !threads_.empty();
  bool wake = false;
  if (shared) {
    const std::lock_guard<std::mutex> lock(mutex_);
    stage_ = &stage;
    generation_.fetch_add(1, std::memory_order_release);
    othersWoken_ = false;
    wake = sleeping_ > 0;
  }
  if (wake) wake_.notify_one();
  takeMorsels(stage, 0);
  if (shared) {
    std::unique_lock<std::mutex> lock(mutex_);
    stage_ = nullptr;
    lock.unlock();
    const auto left = [&] { return busy_.load(std::memory_order_acquire) == 0; };
    if (!spinUntil(left)) {
      lock.lock();
      idle_.wait(lock, left);
    }
  }
  if (stage.error) std::rethrow_exception(stage.error);
}

void Pool::forEachMorsel(int64_t count, const std::function<void(int64_t, int32_t)>& task) {
  Stage stage;
  stage.count = count;
  stage.task = task;
  run(stage);
}

void Pool::forEachMorselInOrder(int64_t count,
                                const std::function<void(int64_t, int32_t, InOrder&)>& task,
                                const std::function<void(std::string_view)>& commit,
                                int32_t mostWorkers) {
  Stage stage;
  stage.count = count;
  stage.workers = std::min(mostWorkers, workers_);
  order_.reset(commit, kWindowPerWorker * int64_t{stage.workers} + 1);
  stage.task = [&](int64_t morsel, int32_t worker) {
    if (order_.waitForRoom(morsel)) task(morsel, worker, order_);
  };
  run(stage);
}

}  // namespace natjoin
