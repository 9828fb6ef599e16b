#include "driver/write/morsel_rows.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <ostream>
#include <streambuf>
#include <vector>

#include "driver/write/row_sink.h"

namespace natjoin {

namespace {

// A write to the output failed; `error` is the system's errno for it, or 0.
struct WriteFailed {
  int error = 0;
};

// What the workers share.
struct Run {
  const PreparedJoin& join;
  LineWriter& out;  // the pieces are committed to its buffer, in morsel order
  int64_t morselRows;
  int32_t firstRows;
  Progress* progress;
  std::atomic<uint64_t> rows{0};
};

// The stream of a worker's morsel: it keeps the bytes written to it as the
// morsel's piece, up to kPieceBytes; a morsel that writes more waits for
// its turn and from then on commits what it writes as it goes.
class MorselBuffer : public std::streambuf {
 public:
  explicit MorselBuffer(Run& run) : run_(run) {}

  // The worker takes morsel `k`.
  void begin(int64_t k, InOrder& order) {
    morsel_ = k;
    order_ = &order;
    mine_ = false;
  }

  // Hands the morsel's last piece over.
  void finish() { order_->finish(morsel_, piece_); }

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    const auto size = static_cast<std::size_t>(n);
    if (!mine_ && piece_.size() + size <= kPieceBytes) {
      piece_.append(s, size);
      return n;
    }
    if (!mine_) {
      std::function<void()> whileWaiting;
      if (run_.progress != nullptr)
        whileWaiting = [this] { showProgress(*run_.progress, Stage::writing, run_.rows); };
      if (!order_->waitForTurn(morsel_, whileWaiting)) return 0;
      mine_ = true;
      order_->commit(piece_);
      piece_.clear();
    }
    order_->commit(std::string_view(s, size));
    return n;
  }

  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
  }

 private:
  Run& run_;
  int64_t morsel_ = 0;
  InOrder* order_ = nullptr;
  bool mine_ = false;
  std::string piece_;
};

// One worker's buffers and scratch space, kept from morsel to morsel.
struct RowWorker {
  RowWorker(Run& run, std::size_t tailsBudget)
      : buffer(run),
        stream(&buffer),
        writer(openWriter(stream, kWorkerBuffer)),
        tails(run.join, tailsBudget),
        walk(*run.join.input),
        group(groupRoom(run.join)) {
    stream.exceptions(std::ios::badbit);  // what a commit throws reaches the pool
  }

  MorselBuffer buffer;
  std::ostream stream;
  LineWriter writer;
  FormattedTails tails;
  Walk walk;
  GroupRows group;
};

// Morsels a worker takes at the least: with fewer, a worker costs more to
// start and to warm (its cache of formatted rows learns the groups anew)
// than it takes off (zipf2's five morsels ran 10 % slower on fifteen).
constexpr int64_t kLeastMorselsPerWorker = 4;

// The most bytes that the workers' rooms for a group to reorder may take
// together, unless one worker's alone takes more.
constexpr uint64_t kGroupRoomsBytes = uint64_t{64} << 20;

uint64_t groupRoomBytes(const PreparedJoin& join) {
  if (walksInProductOrder(join.plan)) return 0;
  const uint64_t width = join.plan.steps.size() - join.plan.sharedPrefix;
  return join.largestGroup * (width * sizeof(RowStart) + sizeof(uint32_t));
}

// The most bytes a writer holds beside the calling thread's: its line
// buffer, its piece and its formatted rows.
constexpr uint64_t kWriterBytes = kWorkerBuffer + kPieceBytes + FormattedTails::kBudget / 8;

// Writers: one per kLeastMorselsPerWorker morsels, at most one per worker
// of `pool`; those beside the first hold together at most an eighth of the
// relations' text, so that a small run's peak memory grows by no more, and
// their rooms for a group to reorder at most kGroupRoomsBytes.
int64_t writerCount(const PreparedJoin& join, const Pool& pool, int64_t morsels) {
  uint64_t text = 0;
  for (const Tabla& t : join.relations)
    if (t.matrix) text += t.matrix->text.size();
  // Tests scale this as a morsel, so that small inputs have many writers.
  const auto textPerWriter = static_cast<uint64_t>(pool.morselSize(8 * kWriterBytes));
  const uint64_t groupBytes = std::max<uint64_t>(groupRoomBytes(join), 1);
  const uint64_t most =
      std::min({1 + text / textPerWriter, std::max<uint64_t>(kGroupRoomsBytes / groupBytes, 1),
                static_cast<uint64_t>(morsels / kLeastMorselsPerWorker)});
  return static_cast<int64_t>(std::clamp<uint64_t>(most, 1, static_cast<uint64_t>(pool.workers())));
}

// The workers' buffers, writerCount of them, or one alone where memory is
// short.
std::vector<std::unique_ptr<RowWorker>> makeWorkers(Run& run, const Pool& pool, int64_t morsels) {
  const int64_t wanted = writerCount(run.join, pool, morsels);
  // The formatted rows' budget is shared, so that memory does not grow
  // with the workers; a worker keeps at least an eighth of it.
  const std::size_t tailsBudget = std::max(
      FormattedTails::kBudget / static_cast<std::size_t>(wanted), FormattedTails::kBudget / 8);
  std::vector<std::unique_ptr<RowWorker>> workers;
  try {
    for (int64_t w = 0; w < wanted; ++w)
      workers.push_back(std::make_unique<RowWorker>(run, tailsBudget));
  } catch (const std::bad_alloc&) {
    if (workers.empty()) throw;
    workers.resize(1);
  }
  return workers;
}

// Walks morsel `k` into the worker's buffers and hands them on in morsel
// order. Only worker 0, the calling thread, shows the progress.
void writeMorsel(Run& run, int64_t k, RowWorker& worker, bool showsProgress, InOrder& order) {
  worker.buffer.begin(k, order);
  const MorselRows rows = morselRows(k, run.morselRows, run.firstRows);
  RowSink sink{run.join, worker.writer, {}, false, showsProgress ? run.progress : nullptr,
               run.rows};
  sink.tails = &worker.tails;
  forEachResultRowIn(run.join, worker.walk, worker.group, sink, rows.from, rows.to);
  run.rows += sink.rows;
  if (!flushWriter(worker.writer)) throw WriteFailed{worker.writer.error};
  worker.buffer.finish();
}

// Writes a piece to the output: the stage's commit, in morsel order.
void commitTo(LineWriter& out, std::string_view piece) {
  // Into the output's buffer, which writes in large pieces: a morsel's
  // lines are often a few KiB, and a system call for each cost a tenth of
  // a small result's time.
  writeLines(out, piece);
  if (out.failed) throw WriteFailed{out.error};
}

// First-relation rows of a morsel: about kMorselBytes of lines when each
// row meets one row of each relation, whose rows are as long as their
// relation's average.
int64_t morselRowsFor(const PreparedJoin& join) {
  uint64_t rowBytes = 1;
  for (const Tabla& t : join.relations)
    if (t.rowNumber > 0) rowBytes += t.matrix->text.size() / static_cast<uint64_t>(t.rowNumber) + 1;
  constexpr int64_t kLeast = 64, kMost = 4096;
  return std::clamp<int64_t>(static_cast<int64_t>(kMorselBytes / rowBytes), kLeast, kMost);
}

// The rows of a join that walks in ranges, morsel by morsel.
uint64_t writeInMorsels(const PreparedJoin& join, LineWriter& output, Pool& pool,
                        Progress* progress) {
  const int32_t firstRows = relationAt(*join.input, 0).rowNumber;
  Run run{join, output, pool.morselSize(morselRowsFor(join)), firstRows, progress};
  const int64_t morsels = morselCount(firstRows, run.morselRows);
  std::vector<std::unique_ptr<RowWorker>> workers = makeWorkers(run, pool, morsels);
  try {
    pool.forEachMorselInOrder(
        morsels,
        [&](int64_t k, int32_t w, InOrder& order) {
          writeMorsel(run, k, *workers[static_cast<std::size_t>(w)], w == 0, order);
        },
        [&](std::string_view piece) { commitTo(run.out, piece); },
        static_cast<int32_t>(workers.size()));
  } catch (const WriteFailed& failed) {
    output.failed = true;
    if (output.error == 0) output.error = failed.error;
  }
  return run.rows;
}

}  // namespace

uint64_t writeRows(const PreparedJoin& join, LineWriter& output, Pool& pool, Progress* progress) {
  if (!join.input) return 0;
  if (!walksInRanges(join.plan)) {
    RowSink sink{join, output, {}, false, progress};
    forEachResultRow(join, sink);
    return sink.rows;
  }
  return writeInMorsels(join, output, pool, progress);
}

}  // namespace natjoin
