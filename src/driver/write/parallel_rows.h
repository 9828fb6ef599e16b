// Writes the rows of a large join on two threads, in product order.
//
// The first relation's rows are cut into chunks; each thread walks the next
// chunk not yet taken and formats its rows. A chunk's bytes are held until
// every earlier chunk is written, then they go to the output and so do the
// rest of its rows as they come; a chunk holds at most kHeldBytes, and
// waits for its turn when it would hold more, so memory stays bounded
// whatever one row of the first relation yields. The buffers are taken
// before the result section starts, so that a shortage of memory shows as
// a refusal, not as a cut result. An exception on either thread stops both
// and reaches the caller.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "driver/progress.h"
#include "driver/write/line_writer.h"
#include "relation/join/join.h"

namespace natjoin {

// The turns of numbered chunks: chunk k writes after chunks 0 to k - 1.
class Turns {
 public:
  // Blocks until chunk `k` may write; false when the run was stopped.
  // `whileWaiting`, if given, is called a few times a second meanwhile.
  bool waitFor(std::size_t k, const std::function<void()>& whileWaiting = {});
  // The chunk whose turn it is has written everything: the next one may.
  void pass();
  // Ends the run: every wait, now or later, returns false.
  void stop();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t head_ = 0;
  bool stopped_ = false;
};

constexpr std::size_t kHeldBytes = 1u << 19;  // most bytes a chunk holds before its turn

// The buffers of one thread: its rows' lines and the bytes its chunk holds.
struct RowWorker {
  LineWriter writer;
  std::string held;
};

// Whether `join` is worth writing on two threads: its walk keeps product
// order and a helper thread pays (driver/helper_threads.h).
bool writesInParallel(const PreparedJoin& join);

// The buffers of `threads` threads; none when memory is short. The first,
// the calling thread's, has no line buffer: it borrows the output's, idle
// while the chunks write to the stream.
std::vector<RowWorker> reserveRowWorkers(int threads);

// Appends the rows of `join` to `output`, as writeResult's rows, walking
// chunks of `chunkRows` first-relation rows on a thread per worker (fewer
// when the system gives no more); the calling thread shows `progress`, if
// given. Returns the number of rows written; a failed write leaves `output`
// failed.
uint64_t writeRowsInParallel(const PreparedJoin& join, LineWriter& output,
                             std::vector<RowWorker>& workers, int32_t chunkRows,
                             Progress* progress = nullptr);

}  // namespace natjoin
