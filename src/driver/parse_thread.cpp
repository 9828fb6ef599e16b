#include "driver/parse_thread.h"

#include <system_error>

#include "driver/memory.h"

namespace natjoin {

namespace {

// A batch goes over once it holds this many bytes: a hand-over costs a
// wake-up, so batches are large, yet several fit in the cache.
constexpr std::size_t kBatchBytes = std::size_t{1} << 18;
constexpr std::size_t kQueuedBatches = 2;

// Room for a batch of short lines and the line that fills it.
void reserveBatch(LineBatch& batch) {
  batch.text.reserve(kBatchBytes + kBatchBytes / 4);
  batch.ends.reserve(kBatchBytes / 8);
}

}  // namespace

ParseThread::~ParseThread() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    refused_ = true;
  }
  stop();
}

bool ParseThread::start() {
  reserveBatch(filling_);
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

bool ParseThread::add(std::string_view line, uint64_t number) {
  if (filling_.ends.empty()) filling_.firstLine = number;
  filling_.text.append(line);
  filling_.ends.push_back(filling_.text.size());
  filling_.text.push_back('\n');
  if (filling_.text.size() >= kBatchBytes) handOver();
  return !refused_;
}

bool ParseThread::finish() {
  if (!filling_.ends.empty()) handOver();
  stop();
  if (error_) std::rethrow_exception(error_);
  return !refused_;
}

// Writes the filled batch and queues it, waiting while kQueuedBatches wait
// already, and starts filling a spare one. The reading thread writes: the
// taking is the larger share of the work.
void ParseThread::handOver() {
  writeLines(output_, filling_.text);
  LineBatch next;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return refused_ || queued_.size() < kQueuedBatches; });
    queued_.push_back(std::move(filling_));
    if (!spare_.empty()) {
      next = std::move(spare_.back());
      spare_.pop_back();
    }
  }
  changed_.notify_all();
  next.text.clear();
  next.ends.clear();
  // A batch that grew for a long line does not keep that room.
  if (next.text.capacity() > 2 * kBatchBytes) next.text.shrink_to_fit();
  reserveBatch(next);
  filling_ = std::move(next);
}

void ParseThread::run() {
  for (;;) {
    LineBatch batch;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return closing_ || !queued_.empty(); });
      if (queued_.empty() || refused_) return;
      batch = std::move(queued_.front());
      queued_.pop_front();
    }
    changed_.notify_all();
    take(batch);
    std::lock_guard<std::mutex> lock(mutex_);
    spare_.push_back(std::move(batch));
  }
}

// Takes the batch's lines; a refusal or an exception ends the taking, and
// what the thread threw goes to finish().
void ParseThread::take(const LineBatch& batch) {
  bool taken = false;
  try {
    taken = take_(batch);
  } catch (...) {
    std::lock_guard<std::mutex> lock(mutex_);
    error_ = std::current_exception();
  }
  if (taken) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    refused_ = true;
  }
  changed_.notify_all();
}

// Lets the thread end once the queue is empty, and waits for it.
void ParseThread::stop() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

bool parsesInParallel() {
#if defined(NATJOIN_NO_PARALLEL_READ)
  return false;
#else
  return helperThreadPays();
#endif
}

}  // namespace natjoin
