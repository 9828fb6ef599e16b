// Takes the data lines of a large block on a second thread while the
// reading thread reads on.
//
// The reading thread copies each line into a batch; it writes a full batch
// to the output and hands it to the second thread, which takes its lines:
// the write and the taking only read the batch, so they may run at once,
// and the output gets every line in order. At most two batches wait, so
// memory stays bounded however fast the reading goes. The second thread is
// the only user of what `take` touches until finish() or the destructor
// has joined it.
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

// Data lines in file order: line i is text[ends[i - 1] + 1, ends[i]) (from
// 0 for the first), each followed by '\n', and numbered firstLine + i in
// the file.
struct LineBatch {
  std::string text;
  std::vector<std::size_t> ends;
  uint64_t firstLine = 0;

  std::size_t size() const { return ends.size(); }
  std::string_view line(std::size_t i) const {
    const std::size_t begin = i == 0 ? 0 : ends[i - 1] + 1;
    return std::string_view(text).substr(begin, ends[i] - begin);
  }
};

// Takes the lines of a batch; false stops the taking (a refusal: the block
// is too large). Called once per batch, so that no call per line goes
// through the std::function.
using TakeLines = std::function<bool(const LineBatch& batch)>;

class ParseThread {
 public:
  ParseThread(TakeLines take, LineWriter& output) : output_(output), take_(std::move(take)) {}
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
  void handOver();
  void run();
  void take(const LineBatch& batch);
  void stop();

  // Each thread's own data on cache lines of their own, apart from what
  // they share: a line that both write would pass between the processors.
  LineBatch filling_;  // the reading thread's
  LineWriter& output_;
  alignas(64) TakeLines take_;    // the second thread's
  alignas(64) std::mutex mutex_;  // guards what follows
  std::condition_variable changed_;
  std::deque<LineBatch> queued_;
  std::vector<LineBatch> spare_;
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
