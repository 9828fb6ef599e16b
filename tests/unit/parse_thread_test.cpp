/*
 * Checks a parser that takes lines from the reading thread and hands them in numbered batches to a
 * callback on its own thread. The calls run start(), add() for each line, then finish(), which
 * reports a refusal as false and rethrows what the callback threw. The parser also writes the
 * lines to the given writer, which is flushed only after finish().
 */
#include "driver/parse_thread.h"

#include <gtest/gtest.h>

#include <new>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace natjoin {
namespace {

using Taken = std::vector<std::pair<std::string, uint64_t>>;

std::string lineOf(int i) {
  return "row " + std::to_string(i) + ", " + std::string(static_cast<std::size_t>(i % 7), 'x');
}

// Adds `count` lines, numbered from 10, until add() refuses; returns how
// many went in.
int addLines(ParseThread& parser, int count) {
  for (int i = 0; i < count; ++i) {
    if (!parser.add(lineOf(i), 10 + static_cast<uint64_t>(i))) return i + 1;
  }
  return count;
}

TEST(ParseThread, TakesEveryLineInOrderAndWritesItAfterTheBufferedLines) {
  std::ostringstream out;
  LineWriter w = openWriter(out);
  writeLine(w, "header");  // still buffered when the thread starts
  Taken taken;
  // The callback fills taken without a lock, so the test reads it only once finish() has returned.
  ParseThread parser(
      [&](const LineBatch& batch) {
        for (std::size_t i = 0; i < batch.size(); ++i)
          taken.emplace_back(batch.line(i), batch.firstLine + i);
        return true;
      },
      w);
  ASSERT_TRUE(parser.start());
  const int lines = 100000;  // several batches
  ASSERT_EQ(addLines(parser, lines), lines);
  ASSERT_TRUE(parser.finish());
  ASSERT_TRUE(flushWriter(w));
  std::string expected = "header\n";
  ASSERT_EQ(taken.size(), static_cast<std::size_t>(lines));
  for (int i = 0; i < lines; ++i) {
    EXPECT_EQ(taken[i], std::make_pair(lineOf(i), 10 + static_cast<uint64_t>(i))) << i;
    expected += lineOf(i) + "\n";
  }
  EXPECT_EQ(out.str(), expected);
}

TEST(ParseThread, RefusedLineStopsTheReading) {
  std::ostringstream out;
  LineWriter w = openWriter(out);
  ParseThread parser([](const LineBatch& batch) { return batch.firstLine + batch.size() < 5000; },
                     w);
  ASSERT_TRUE(parser.start());
  const int added = addLines(parser, 400000);
  EXPECT_LT(added, 400000);  // the reader learns of the refusal within a few batches
  EXPECT_FALSE(parser.finish());
}

TEST(ParseThread, ExceptionOnTheThreadReachesFinish) {
  std::ostringstream out;
  LineWriter w = openWriter(out);
  ParseThread parser(
      [](const LineBatch& batch) {
        if (batch.firstLine + batch.size() > 20000) throw std::bad_alloc();
        return true;
      },
      w);
  ASSERT_TRUE(parser.start());
  // The count is left unchecked; add() must not throw here, as only finish() is expected to.
  addLines(parser, 400000);
  EXPECT_THROW(parser.finish(), std::bad_alloc);
}

}  // namespace
}  // namespace natjoin
