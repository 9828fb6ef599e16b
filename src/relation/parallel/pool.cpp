#include "relation/parallel/pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <system_error>

namespace natjoin {

bool Turns::waitFor(int64_t k, const std::function<void()>& whileWaiting) {
  constexpr auto kTick = std::chrono::milliseconds(200);
  std::unique_lock<std::mutex> lock(mutex_);
  const auto ready = [&] { return stopped_ || head_ == k; };
  while (!changed_.wait_for(lock, kTick, ready)) {
    if (!whileWaiting) continue;
    lock.unlock();
    whileWaiting();
    lock.lock();
  }
  return !stopped_;
}

void Turns::reset() {
  const std::lock_guard<std::mutex> lock(mutex_);
  head_ = 0;
  stopped_ = false;
}

void Turns::pass() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    ++head_;
  }
  changed_.notify_all();
}

void Turns::stop() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
  }
  changed_.notify_all();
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

void Pool::runThread(int32_t worker) {
  uint64_t seen = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return quit_ || generation_ != seen; });
    if (quit_) return;
    seen = generation_;
    Stage& stage = *stage_;
    lock.unlock();
    takeMorsels(stage, worker);
    lock.lock();
    if (--busy_ == 0) idle_.notify_one();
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
      turns_.stop();
    }
  }
}

void Pool::run(Stage& stage) {
  if (stage.count > 1 && stage.workers > 1 && workers_ > 1 && !started_) startThreads();
  const bool shared = stage.count > 1 && stage.workers > 1 && !threads_.empty();
  if (shared) {
    const std::lock_guard<std::mutex> lock(mutex_);
    stage_ = &stage;
    busy_ = static_cast<int32_t>(threads_.size());
    ++generation_;
  }
  if (shared) wake_.notify_all();
  takeMorsels(stage, 0);
  if (shared) {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [&] { return busy_ == 0; });
    stage_ = nullptr;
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
                                const std::function<void(int64_t, int32_t, Turns&)>& task,
                                int32_t mostWorkers) {
  turns_.reset();
  Stage stage;
  stage.count = count;
  stage.workers = mostWorkers;
  // A morsel's turn passes once it has ended and every morsel before it has.
  stage.task = [&](int64_t morsel, int32_t worker) {
    task(morsel, worker, turns_);
    if (turns_.waitFor(morsel)) turns_.pass();
  };
  run(stage);
}

}  // namespace natjoin
