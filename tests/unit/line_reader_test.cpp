#include "driver/read/line_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "support/failing_stream.h"

namespace natjoin {
namespace {

// Reads every line of `text` with a buffer budget of `budget` bytes.
std::vector<std::string> linesOf(const std::string& text, std::size_t budget, bool& tooLong) {
  std::istringstream in(text);
  LineReader reader = openLines(in, nullptr, budget);
  std::vector<std::string> lines;
  std::string_view line;
  while (nextLine(reader, line))
    lines.emplace_back(line);
  tooLong = reader.tooLong;
  EXPECT_FALSE(reader.failed);
  return lines;
}

// A line that fits the budget, with its line end, is read whole however
// many times the buffer grows for it; a longer one ends the input, and no
// line after it is handed out.
TEST(LineReader, LineBeyondTheBudgetEndsTheInput) {
  const std::size_t budget = 64 * 1024;
  const std::string fits(budget - 1, 'x'), beyond(budget, 'y');
  bool tooLong = false;
  EXPECT_EQ(linesOf("a\n" + fits + "\nb\n", budget, tooLong),
            (std::vector<std::string>{"a", fits, "b"}));
  EXPECT_FALSE(tooLong);
  EXPECT_EQ(linesOf("a\n" + beyond + "\nb\n", budget, tooLong), (std::vector<std::string>{"a"}));
  EXPECT_TRUE(tooLong);
  // Without a line end the last line must still fit.
  EXPECT_EQ(linesOf("a\n" + beyond, budget, tooLong), (std::vector<std::string>{"a"}));
  EXPECT_TRUE(tooLong);
}

// Many lines far longer in all than the budget: the buffer is reused.
TEST(LineReader, BudgetBoundsOneLineNotTheInput) {
  std::string text;
  for (int i = 0; i < 200; ++i)
    text += std::string(1000, static_cast<char>('a' + i % 26)) + "\r\n";
  bool tooLong = false;
  const std::vector<std::string> lines = linesOf(text, 8 * 1024, tooLong);
  EXPECT_FALSE(tooLong);
  ASSERT_EQ(lines.size(), 200u);
  EXPECT_EQ(lines[199], std::string(1000, 'a' + 199 % 26));
}

// What a reading gave: the lines, the copy, and how it ended.
struct Reading {
  std::vector<std::string> lines;
  std::string copy;
  bool failed = false;
  uint64_t bytesRead = 0;
  uint64_t lineNumber = 0;
};

// Reads `in`, copying every line, with readAhead and writeBehind called
// after every `every`-th line (never for 0), in either order, as the
// workers' cut calls them between lines.
Reading readCopying(std::istream& in, int every) {
  std::ostringstream out;
  LineWriter w = openWriter(out);
  LineReader reader = openLines(in, &w, std::size_t{1} << 26);
  Reading got;
  std::string_view line;
  for (int n = 1; nextLine(reader, line); ++n) {
    got.lines.emplace_back(line);
    copyLine(reader);
    if (every == 0 || n % every != 0) continue;
    if (n / every % 2 == 0) {
      readAhead(reader);
      writeBehind(reader);
    } else {
      writeBehind(reader);
      readAhead(reader);
    }
  }
  flushCopy(reader);
  flushWriter(w);
  got.copy = out.str();
  got.failed = reader.failed;
  got.bytesRead = reader.bytesRead;
  got.lineNumber = reader.lineNumber;
  return got;
}

void expectSameReading(const Reading& got, const Reading& expected) {
  ASSERT_EQ(got.lines.size(), expected.lines.size());
  const auto differ = std::mismatch(got.lines.begin(), got.lines.end(), expected.lines.begin());
  EXPECT_TRUE(differ.first == got.lines.end()) << "line " << differ.first - got.lines.begin() + 1;
  EXPECT_TRUE(got.copy == expected.copy)
      << got.copy.size() << " bytes, not " << expected.copy.size();
  EXPECT_EQ(got.failed, expected.failed);
  EXPECT_EQ(got.bytesRead, expected.bytesRead);
  EXPECT_EQ(got.lineNumber, expected.lineNumber);
}

// Megabytes of lines, some longer than the room kept in front of the bytes
// read ahead, some ending in CR LF, the last without a line end: read
// ahead at any pace, the lines and the copy are those of the plain reads.
TEST(LineReader, ReadingAheadGivesTheSameLinesAndCopy) {
  std::string text;
  for (int i = 0; text.size() < (std::size_t{3} << 20); ++i) {
    text += std::to_string(i) + (i % 1500 == 7 ? std::string(100000, 'w') : ",x");
    text += i % 13 == 0 ? "\r\n" : "\n";
  }
  text += "last";
  std::istringstream plain(text);
  const Reading expected = readCopying(plain, 0);
  ASSERT_EQ(expected.copy, [&] {
    std::string copy;
    for (const std::string& line : expected.lines)
      copy += line + "\n";
    return copy;
  }());
  for (int every : {1, 7, 2000, 30000}) {
    SCOPED_TRACE(every);
    std::istringstream in(text);
    expectSameReading(readCopying(in, every), expected);
  }
}

// A failure met by a read ahead counts once the bytes before it are
// taken: the reading fails, at the stream's position, and what it handed
// out before is the input's first lines. (A read that fails loses the bytes
// it got inside the stream, so how many lines come first depends on where
// the reads start.)
TEST(LineReader, FailureMetAheadCountsAfterTheBytesBeforeIt) {
  std::string text;
  std::vector<std::string> lines;
  for (int i = 0; text.size() < (std::size_t{5} << 19); ++i) {
    lines.push_back(std::to_string(i) + ",y");
    text += lines.back() + "\n";
  }
  for (int every : {0, 1, 100}) {
    SCOPED_TRACE(every);
    FailingBuf buf(text);
    std::istream in(&buf);
    const Reading got = readCopying(in, every);
    EXPECT_TRUE(got.failed);
    EXPECT_EQ(got.bytesRead, text.size());
    ASSERT_GT(got.lines.size(), 0u);
    ASSERT_LE(got.lines.size(), lines.size());
    EXPECT_TRUE(std::equal(got.lines.begin(), got.lines.end(), lines.begin()));
    std::string copied;
    for (const std::string& line : got.lines)
      copied += line + "\n";
    EXPECT_TRUE(got.copy == copied);
  }
}

}  // namespace
}  // namespace natjoin
