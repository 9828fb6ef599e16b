#include "driver/write/morsel_rows.h"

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
// that morsels yield different numbers of rows and some none.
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

// R(a) of `rows` rows, each meeting every row of S(b) of `each` rows: a
// morsel of one row writes more than a worker's buffer holds.
std::vector<Tabla> crossOf(int rows, int each) {
  std::vector<std::vector<std::string>> r, s;
  for (int i = 0; i < rows; ++i)
    r.push_back({"r" + std::to_string(i)});
  for (int i = 0; i < each; ++i)
    s.push_back({"s" + std::to_string(i) + std::string(20, 'x')});
  return {makeTabla("R", {{"a", "int"}}, r), makeTabla("S", {{"b", "int"}}, s)};
}

// R(a), S(b), T(a, b): S shares no column with R, so the walk takes T
// before it, and each row of R starts a group that is sorted back into
// product order; groups of 0 to a dozen rows.
std::vector<Tabla> outOfOrder(int rows, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::vector<std::string>> r, s, t;
  for (int i = 0; i < rows; ++i) {
    r.push_back({std::to_string(random() % 50)});
    s.push_back({std::to_string(random() % 40)});
    t.push_back({std::to_string(random() % 50), std::to_string(random() % 40)});
  }
  return {makeTabla("R", {{"a", "int"}}, r), makeTabla("S", {{"b", "int"}}, s),
          makeTabla("T", {{"a", "int"}, {"b", "int"}}, t)};
}

std::unique_ptr<PreparedJoin> prepared(const std::vector<Tabla>& relations) {
  JoinStatus status;
  Pool pool(1);
  auto join = prepareJoin(relations, status, pool);
  EXPECT_EQ(status, JoinStatus::ok);
  return join;
}

// The rows as the walk hands them out, written by the calling thread.
std::string walked(const PreparedJoin& join) {
  std::ostringstream out;
  LineWriter w = openWriter(out);
  RowSink sink{join, w, {}, false};
  forEachResultRow(join, sink);
  flushWriter(w);
  return out.str();
}

std::string inMorsels(const PreparedJoin& join, int32_t workers, int64_t morselRows) {
  std::ostringstream out;
  LineWriter w = openWriter(out);
  Pool pool(workers, morselRows);
  const uint64_t rows = writeRows(join, w, pool);
  EXPECT_TRUE(flushWriter(w));
  const std::string bytes = out.str();
  EXPECT_EQ(rows, static_cast<uint64_t>(std::count(bytes.begin(), bytes.end(), '\n')));
  return bytes;
}

// Morsels of a few rows, and morsels that pass a worker's buffer: the rows
// still come in product order, each once, whichever worker walked them.
TEST(MorselRows, GiveTheBytesOfTheWalkAtAnyWorkerCount) {
  for (unsigned seed = 0; seed < 8; ++seed) {
    const std::vector<Tabla> relations = fanOut(300, seed);
    const auto join = prepared(relations);
    const std::string expected = walked(*join);
    for (const int32_t workers : {1, 2, 3, 8})
      EXPECT_EQ(inMorsels(*join, workers, 1 + seed % 7), expected)
          << "seed " << seed << ", " << workers << " workers";
  }
  const std::vector<Tabla> relations = crossOf(12, 12000);
  const auto join = prepared(relations);
  const std::string expected = walked(*join);
  ASSERT_GT(expected.size(), 2 * kWorkerBuffer);
  for (const int32_t workers : {1, 3, 8})
    EXPECT_EQ(inMorsels(*join, workers, 1), expected) << workers << " workers";
}

// A walk out of product order, in morsels on several workers, each
// putting its groups back in order: the bytes of the walk on one thread.
TEST(MorselRows, PutGroupsBackInProductOrderAtAnyWorkerCount) {
  for (unsigned seed = 0; seed < 6; ++seed) {
    const std::vector<Tabla> relations = outOfOrder(200, seed);
    const auto join = prepared(relations);
    ASSERT_FALSE(walksInProductOrder(join->plan));
    ASSERT_TRUE(walksInRanges(join->plan));
    const std::string expected = walked(*join);
    ASSERT_GT(expected.size(), 1000u);
    for (const int32_t workers : {1, 2, 3, 8})
      EXPECT_EQ(inMorsels(*join, workers, 1 + seed % 5), expected)
          << "seed " << seed << ", " << workers << " workers";
  }
}

// A stream that fails with an exception when a thread other than the one
// that made it writes to it; its own thread writes slowly, so that the
// other ones get morsels to walk.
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

TEST(MorselRows, AnExceptionInAWorkerReachesTheCaller) {
  const std::vector<Tabla> relations = fanOut(400, 1);
  const auto join = prepared(relations);
  ThrowsOffItsThread failing;
  std::ostream out(&failing);
  out.exceptions(std::ios::badbit);
  LineWriter w = openWriter(out, 64);  // so that the workers' commits reach the stream
  Pool pool(3, 1);
  EXPECT_THROW(writeRows(*join, w, pool), std::runtime_error);
}

// A stream that takes `room` bytes, then refuses every write.
class Full : public std::streambuf {
 public:
  explicit Full(std::size_t room) : room_(room) {}

 protected:
  std::streamsize xsputn(const char*, std::streamsize n) override {
    if (static_cast<std::size_t>(n) > room_) return 0;
    room_ -= static_cast<std::size_t>(n);
    return n;
  }
  int_type overflow(int_type) override { return traits_type::eof(); }

 private:
  std::size_t room_;
};

// A write that fails on any worker stops them all and leaves the output
// failed, as a full disk does.
TEST(MorselRows, AFailedWriteLeavesTheOutputFailed) {
  const std::vector<Tabla> relations = crossOf(40, 12000);
  const auto join = prepared(relations);
  for (const int32_t workers : {1, 4}) {
    Full full(300000);
    std::ostream out(&full);
    LineWriter w = openWriter(out);
    Pool pool(workers, 1);
    writeRows(*join, w, pool);
    EXPECT_TRUE(w.failed) << workers << " workers";
  }
}

}  // namespace
}  // namespace natjoin
