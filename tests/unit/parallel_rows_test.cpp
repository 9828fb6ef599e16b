#include "driver/write/parallel_rows.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <thread>

#include "driver/write/row_sink.h"
#include "support/literal_text.h"

namespace natjoin {
namespace {

// R(a) with `rows` rows and S(a, b) with 0 to 3 rows per value of a, so
// that chunks yield different numbers of rows and some none.
std::vector<Tabla> fanOut(int rows, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::vector<std::string>> r, s;
  for (int i = 0; i < rows; ++i) {
    r.push_back({std::to_string(i % 37)});
    for (unsigned k = random() % 4; k > 0; --k)
      s.push_back({std::to_string(i % 37), "v" + std::to_string(random() % 1000)});
  }
  return {makeTabla("R", {{"a", "int"}}, r), makeTabla("S", {{"a", "int"}, {"b", "int"}}, s)};
}

std::unique_ptr<PreparedJoin> prepared(const std::vector<Tabla>& relations) {
  JoinStatus status;
  auto join = prepareJoin(relations, status);
  EXPECT_EQ(status, JoinStatus::ok);
  return join;
}

std::string inOneThread(const PreparedJoin& join) {
  std::ostringstream out;
  LineWriter w = openWriter(out);
  RowSink sink{join, w, {}, false};
  forEachResultRow(join, sink);
  flushWriter(w);
  return out.str();
}

// Workers whose chunks may hold only `held` bytes before their turn.
std::vector<RowWorker> workersHolding(std::size_t held, int threads) {
  std::vector<RowWorker> workers = reserveRowWorkers(threads);
  for (RowWorker& w : workers)
    std::string(held, ' ').swap(w.held);
  return workers;
}

// Chunks of a few rows, held in small buffers: the rows still come in
// product order, each once, whichever thread walked them.
TEST(ParallelRows, GiveTheBytesOfOneThread) {
  for (unsigned seed = 0; seed < 20; ++seed) {
    const std::vector<Tabla> relations = fanOut(200, seed);
    const auto join = prepared(relations);
    for (std::size_t held : {std::size_t{16}, std::size_t{1000}, kHeldBytes}) {
      std::ostringstream out;
      LineWriter w = openWriter(out);
      std::vector<RowWorker> workers = workersHolding(held, 2);
      const uint64_t rows = writeRowsInParallel(*join, w, workers, 1 + seed % 7);
      ASSERT_TRUE(flushWriter(w));
      const std::string expected = inOneThread(*join);
      EXPECT_EQ(out.str(), expected) << "seed " << seed << ", held " << held;
      EXPECT_EQ(rows, static_cast<uint64_t>(std::count(expected.begin(), expected.end(), '\n')));
    }
  }
}

// A stream that fails with an exception when a thread other than the one
// that made it writes to it; its own thread writes slowly, so that the
// other one gets chunks to walk.
class ThrowsOffItsThread : public std::streambuf {
 protected:
  std::streamsize xsputn(const char*, std::streamsize n) override {
    if (std::this_thread::get_id() != owner_) throw std::runtime_error("worker failed");
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return n;
  }
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }

 private:
  std::thread::id owner_ = std::this_thread::get_id();
};

TEST(ParallelRows, AnExceptionInAWorkerReachesTheCaller) {
  const std::vector<Tabla> relations = fanOut(400, 1);
  const auto join = prepared(relations);
  ThrowsOffItsThread failing;
  std::ostream out(&failing);
  out.exceptions(std::ios::badbit);
  LineWriter w = openWriter(out);
  std::vector<RowWorker> workers = workersHolding(16, 2);
  EXPECT_THROW(writeRowsInParallel(*join, w, workers, 1), std::runtime_error);
}

}  // namespace
}  // namespace natjoin
