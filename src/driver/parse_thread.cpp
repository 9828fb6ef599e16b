#include "driver/parse_thread.h"

#include <cstring>
#include <system_error>

#include "driver/memory.h"

namespace natjoin {

namespace {

// A batch goes over once it holds this many bytes: a hand-over costs a
// wake-up, so batches are large, yet several fit in the cache.
constexpr std::size_t kBatchBytes = std::size_t{1} << 18;
constexpr std::size_t kQueuedBatches = 2;

// Room for a batch of short lines and the line that fills it.
void reserveBatch(std::string& lines) {
  lines.reserve(kBatchBytes + kBatchBytes / 4);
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
  reserveBatch(filling_.lines);
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

bool ParseThread::add(std::string_view line, uint64_t number) {
  if (filling_.lines.empty()) filling_.firstLine = number;
  filling_.lines.append(line);
  filling_.lines.push_back('\n');
  if (filling_.lines.size() >= kBatchBytes) handOver();
  return !refused_;
}

bool ParseThread::finish() {
  if (!filling_.lines.empty()) handOver();
  stop();
  if (error_) std::rethrow_exception(error_);
  return !refused_;
}

// Writes the filled batch and queues it, waiting while kQueuedBatches wait
// already, and starts filling a spare one. The reading thread writes: the
// taking is the larger share of the work.
void ParseThread::handOver() {
  writeLines(output_, filling_.lines);
  Batch next;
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
  next.lines.clear();
  // A batch that grew for a long line does not keep that room.
  if (next.lines.capacity() > 2 * kBatchBytes) next.lines.shrink_to_fit();
  reserveBatch(next.lines);
  filling_ = std::move(next);
}

void ParseThread::run() {
  for (;;) {
    Batch batch;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return closing_ || !queued_.empty(); });
      if (queued_.empty() || refused_) return;
      batch = std::move(queued_.front());
      queued_.pop_front();
    }
    changed_.notify_all();
    takeLines(batch);
    std::lock_guard<std::mutex> lock(mutex_);
    spare_.push_back(std::move(batch));
  }
}

// Takes the batch's lines; a refusal or an exception ends the taking, and
// what the thread threw goes to finish().
void ParseThread::takeLines(const Batch& batch) {
  bool taken = true;
  try {
    const char* at = batch.lines.data();
    const char* const end = at + batch.lines.size();
    for (uint64_t number = batch.firstLine; taken && at != end; ++number) {
      const char* lineEnd = static_cast<const char*>(std::memchr(at, '\n', end - at));
      taken = take_(std::string_view(at, static_cast<std::size_t>(lineEnd - at)), number);
      at = lineEnd + 1;
    }
  } catch (...) {
    std::lock_guard<std::mutex> lock(mutex_);
    error_ = std::current_exception();
    taken = false;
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
  return std::thread::hardware_concurrency() > 1 && !addressSpaceLimited();
#endif
}

}  // namespace natjoin
