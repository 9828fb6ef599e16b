#include "driver/read/line_reader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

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

}  // namespace
}  // namespace natjoin
