#include "driver/write/parallel_rows.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <exception>
#include <future>
#include <iostream>
#include <new>
#include <ostream>
#include <streambuf>
#include <string>
#include <system_error>
#include <thread>

#include "driver/helper_threads.h"
#include "driver/write/row_sink.h"

namespace natjoin {

bool Turns::waitFor(std::size_t k, const std::function<void()>& whileWaiting) {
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

void Turns::pass() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++head_;
  }
  changed_.notify_all();
}

void Turns::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
  }
  changed_.notify_all();
}

namespace {

// The stream of one chunk: it holds the bytes written to it until the
// chunk's turn, then hands them and every later byte to the output.
class ChunkBuffer : public std::streambuf {
 public:
  // `held` keeps its capacity: the chunk never holds more than that.
  // `whileWaiting` is called now and then while the chunk waits its turn.
  ChunkBuffer(std::ostream& out, Turns& turns, std::size_t chunk, std::string& held,
              std::function<void()> whileWaiting)
      : out_(out),
        turns_(turns),
        chunk_(chunk),
        held_(held),
        whileWaiting_(std::move(whileWaiting)) {
    held_.clear();
  }

  // Waits for the chunk's turn and hands over what is held; then the next
  // chunk may write. False when the run was stopped or a write failed.
  bool finish() {
    if (!claim()) return false;
    turns_.pass();
    return true;
  }

  int error() const { return error_; }

  // An exception the output threw, which the chunk's own stream would
  // otherwise swallow; the worker throws it on.
  std::exception_ptr exception() const { return exception_; }

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    const std::size_t size = static_cast<std::size_t>(n);
    if (!mine_ && held_.size() + size <= held_.capacity()) {
      held_.append(s, size);
      return n;
    }
    return claim() && put(s, n) ? n : 0;
  }

  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
  }

 private:
  bool put(const char* s, std::streamsize n) {
    errno = 0;
    try {
      out_.write(s, n);
    } catch (...) {
      exception_ = std::current_exception();
      return false;
    }
    if (!out_ && error_ == 0) error_ = errno;
    return static_cast<bool>(out_);
  }

  // Waits for the chunk's turn and hands over what is held.
  bool claim() {
    if (!mine_) {
      if (!turns_.waitFor(chunk_, whileWaiting_)) return false;
      mine_ = true;
    }
    const bool written =
        held_.empty() || put(held_.data(), static_cast<std::streamsize>(held_.size()));
    held_.clear();
    return written;
  }

  std::ostream& out_;
  Turns& turns_;
  std::size_t chunk_;
  std::string& held_;
  std::function<void()> whileWaiting_;
  bool mine_ = false;
  int error_ = 0;
  std::exception_ptr exception_;
};

// What the threads share.
struct Run {
  Run(const PreparedJoin& j, std::ostream& o, int32_t c, std::size_t n)
      : join(j), out(o), chunkRows(c), chunks(n) {}

  const PreparedJoin& join;
  std::ostream& out;
  int32_t chunkRows;
  std::size_t chunks;
  Turns turns;
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::atomic<int> error{0};
  std::atomic<uint64_t> rows{0};
};

// Walks one chunk with the worker's buffers, its writer pointed at the
// chunk's stream. With `progress`, the line moves as the chunk's rows are
// made and while the chunk waits for its turn.
bool writeChunk(Run& run, std::size_t k, RowWorker& worker, FormattedTails& tails,
                Progress* progress) {
  std::function<void()> whileWaiting;
  if (progress != nullptr)
    whileWaiting = [&run, progress] { showProgress(*progress, Stage::writing, run.rows); };
  ChunkBuffer buffer(run.out, run.turns, k, worker.held, std::move(whileWaiting));
  std::ostream stream(&buffer);
  LineWriter& writer = worker.writer;
  writer.out = &stream;
  const int32_t rows = relationAt(*run.join.input, 0).rowNumber;
  const int32_t from = static_cast<int32_t>(k) * run.chunkRows;
  RowSink sink{run.join, writer, {}, false, progress, run.rows};
  sink.tails = &tails;
  forEachResultRowIn(run.join, sink, from, std::min(rows, from + run.chunkRows));
  run.rows += sink.rows;
  const bool written = flushWriter(writer) && buffer.finish();
  if (buffer.exception()) std::rethrow_exception(buffer.exception());
  if (!written && buffer.error() != 0) run.error = buffer.error();
  return written;
}

// One thread's share: the next chunk not yet taken, until none is left or
// the run failed. Any failure or exception stops the other thread too. The
// thread that was given `progress` shows it.
void work(Run& run, RowWorker& worker, Progress* progress) {
  try {
    FormattedTails tails(run.join);
    for (std::size_t k; !run.failed && (k = run.next++) < run.chunks;) {
      if (!writeChunk(run, k, worker, tails, progress)) {
        run.failed = true;
        run.turns.stop();
      }
    }
  } catch (...) {
    run.turns.stop();
    throw;
  }
}

// Lends the line buffer of `output` to the calling thread's worker for the
// run (chain20: 1 MiB of its 37 MiB peak), and takes it back whatever way
// the run ends. An output that holds part of a line keeps it, and the
// worker gets a buffer of its own.
class LentBuffer {
 public:
  LentBuffer(LineWriter& output, LineWriter& worker) : output_(output), worker_(worker) {
    if (output_.size != 0) {
      worker_ = openWriter(*output_.out);
      return;
    }
    worker_.data.swap(output_.data);
    worker_.capacity = output_.capacity;
    lent_ = true;
  }
  LentBuffer(const LentBuffer&) = delete;
  LentBuffer& operator=(const LentBuffer&) = delete;
  ~LentBuffer() {
    if (lent_) output_.data.swap(worker_.data);
  }

 private:
  LineWriter& output_;
  LineWriter& worker_;
  bool lent_ = false;
};

}  // namespace

bool writesInParallel(const PreparedJoin& join) {
#if defined(NATJOIN_NO_PARALLEL_WRITE)
  (void)join;
  return false;
#else
  return join.input && walksInProductOrder(join.plan) &&
         helperThreadPays(HelperWork::writeRows, relationAt(*join.input, 0).rowNumber);
#endif
}

std::vector<RowWorker> reserveRowWorkers(int threads) {
  std::vector<RowWorker> workers;
  try {
    for (int t = 0; t < threads; ++t) {
      workers.push_back({t == 0 ? LineWriter{} : openWriter(std::cout), {}});
      workers.back().held.reserve(kHeldBytes);
    }
  } catch (const std::bad_alloc&) {
    workers.clear();
  }
  return workers;
}

uint64_t writeRowsInParallel(const PreparedJoin& join, LineWriter& output,
                             std::vector<RowWorker>& workers, int32_t chunkRows,
                             Progress* progress) {
  // Earlier lines go first; from here on the chunks write to the stream.
  if (!flushWriter(output)) return 0;
  const int32_t rows = relationAt(*join.input, 0).rowNumber;
  Run run(join, *output.out, chunkRows,
          static_cast<std::size_t>((rows + chunkRows - 1) / chunkRows));
  const LentBuffer lent(output, workers[0].writer);
  std::vector<std::future<void>> helpers;
  try {
    for (std::size_t t = 1; t < workers.size(); ++t) {
      RowWorker& worker = workers[t];
      helpers.push_back(
          std::async(std::launch::async, [&run, &worker] { work(run, worker, nullptr); }));
    }
  } catch (const std::system_error&) {
    // No more threads to be had: the ones started and this one do the work.
  }
  work(run, workers[0], progress);
  for (std::future<void>& helper : helpers)
    helper.get();
  if (run.failed) {
    output.failed = true;
    if (output.error == 0) output.error = run.error;
  }
  return run.rows;
}

}  // namespace natjoin
