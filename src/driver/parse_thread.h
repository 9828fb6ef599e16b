// Takes the data lines of a large block on a second thread while the
// reading thread reads on.
//
// The reading thread copies each line into a batch; it writes a full batch
// to the output and hands it to the second thread, which takes its lines
// one by one: the write and the taking only read the batch, so they may run
// at once, and the output gets every line in order. At most kQueuedBatches
// batches wait, so memory stays bounded however fast the reading goes. The
// second thread is the only user of what `take` touches until finish() or
// the destructor has joined it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "driver/line_writer.h"

namespace natjoin {

// Takes one data line, numbered `number` in the file; false stops the
// taking (a refusal: the block is too large).
using TakeLine = std::function<bool(std::string_view line, uint64_t number)>;

class ParseThread {
 public:
  ParseThread(TakeLine take, LineWriter& output) : output_(output), take_(std::move(take)) {}
  ParseThread(const ParseThread&) = delete;
  ParseThread& operator=(const ParseThread&) = delete;
  // Stops the thread after the batch it is at, dropping the batches left.
  ~ParseThread();

  // Starts the thread; false when the system gives none.
  bool start();

  // Adds the line numbered `number` (lines come in file order, without
  // their line end); it reaches the output before any later line. False
  // once a line was refused: the caller stops.
  bool add(std::string_view line, uint64_t number);

  // Writes and hands over the last batch and waits until every line is
  // taken; throws what the thread threw. False when a line was refused.
  bool finish();

 private:
  struct Batch {
    std::string lines;  // each followed by '\n'
    uint64_t firstLine = 0;
  };

  void handOver();
  void run();
  void takeLines(const Batch& batch);
  void stop();

  // Each thread's own data on cache lines of their own, apart from what
  // they share: a line that both write would pass between the processors.
  Batch filling_;  // the reading thread's
  LineWriter& output_;
  alignas(64) TakeLine take_;     // the second thread's
  alignas(64) std::mutex mutex_;  // guards what follows
  std::condition_variable changed_;
  std::deque<Batch> queued_;
  std::vector<Batch> spare_;
  bool closing_ = false;              // no more batches come
  std::atomic<bool> refused_{false};  // a line was refused, or the thread threw; set under mutex_
  std::exception_ptr error_;
  alignas(64) std::thread thread_;
};

// Whether a block may be taken on a second thread: there is a second
// processor, and no address-space limit that a thread's stack and arena
// would count against.
bool parsesInParallel();

}  // namespace natjoin
