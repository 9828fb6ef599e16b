#include "relation/matrix_builder.h"
#include "relation/matrix_morsels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include <random>

#include "relation_helpers.h"
#include "support/literal_text.h"
#include "text/lists.h"

namespace natjoin {
namespace {

Rows cutWhole(std::string_view data, int32_t n, int32_t rows) {
  return rowsOf(makeRelation("R", std::vector<ColumnName>(static_cast<std::size_t>(n)),
                             cutRows(data, n, rows)));
}

Rows byFillMatrix(std::string_view data, int32_t n, int32_t rows) {
  Rows out;
  for (int32_t r = 0; r < rows; ++r)
    out.push_back(fillMatrix(data, n, r));
  return out;
}

TEST(CutRows, AgreesWithFillMatrixOnTheRuleCases) {
  const char* texts[] = {
      "1,x,2,y,3,z,", "1, x,2, y,3,", "1,  x y,", "1,\tx,(2),y,", "1,x,2", "1,x,9,2,y,", "",
      ",,,",          "a b  c,",      "x"};
  for (const char* data : texts) {
    for (int32_t n = 0; n <= 3; ++n) {
      for (int32_t rows = 0; rows <= 4; ++rows) {
        EXPECT_EQ(cutWhole(data, n, rows), byFillMatrix(data, n, rows))
            << '"' << data << "\" n=" << n << " rows=" << rows;
      }
    }
  }
}

TEST(CutRows, AgreesWithFillMatrixOnRandomTexts) {
  std::mt19937 rng(7);
  // Runs of plain bytes long enough to be taken eight at a time.
  const char alphabet[] = {',', ' ', 'a', '\t', '\0', 'b', 'c', 'd', 'e'};
  for (int round = 0; round < 4000; ++round) {
    std::string data(rng() % 40, ' ');
    for (char& ch : data)
      ch = alphabet[rng() % sizeof alphabet];
    const int32_t n = static_cast<int32_t>(rng() % 4);
    const int32_t rows = static_cast<int32_t>(rng() % 6);
    ASSERT_EQ(cutWhole(data, n, rows), byFillMatrix(data, n, rows)) << "round " << round;
  }
}

// Blocks of up to a hundred rows: cut short, padded and ended past the
// rows whose starts are kept.
TEST(CutRows, AgreesWithFillMatrixOnManyRows) {
  std::mt19937 rng(11);
  const char alphabet[] = {',', ',', ' ', 'a', 'b'};
  for (int round = 0; round < 400; ++round) {
    std::string data(rng() % 300, ' ');
    for (char& ch : data)
      ch = alphabet[rng() % sizeof alphabet];
    const int32_t n = 1 + static_cast<int32_t>(rng() % 3);
    const int32_t rows = static_cast<int32_t>(rng() % 100);
    ASSERT_EQ(cutWhole(data, n, rows), byFillMatrix(data, n, rows)) << "round " << round;
  }
}

TEST(MatrixBuilder, LineByLineEqualsTheWholeDataText) {
  const std::vector<std::string> lines = {"1,  x", " 2 ,y", "3", "", "4,z,extra", "   "};
  for (int32_t n = 0; n <= 3; ++n) {
    MatrixBuilder b = startMatrix(n, SIZE_MAX);
    std::string data;
    for (const std::string& line : lines) {
      ASSERT_TRUE(addDataLine(b, line));
      data += line + ",";
    }
    const int32_t rows = static_cast<int32_t>(lines.size());
    ASSERT_TRUE(finishMatrix(b, rows));
    const Tabla t = makeRelation("R", std::vector<ColumnName>(static_cast<std::size_t>(n)),
                                 std::move(b.matrix));
    EXPECT_EQ(rowsOf(t), byFillMatrix(data, n, rows)) << "n=" << n;
  }
}

TEST(MatrixBuilder, RefusesToGrowPastItsLimit) {
  MatrixBuilder b = startMatrix(1, 64);
  bool accepted = true;
  for (int i = 0; i < 100 && accepted; ++i)
    accepted = addDataLine(b, "0123456789");
  EXPECT_FALSE(accepted);
  EXPECT_TRUE(b.tooLarge);

  // Padding missing cells counts too: one short line declared as many rows.
  MatrixBuilder wide = startMatrix(100000, 1 << 16);
  ASSERT_TRUE(addDataLine(wide, "x"));
  EXPECT_FALSE(finishMatrix(wide, 1000));
}

// The builder tells what each line showed, so that checks need no second
// pass: its commas, and blanks that did more than lay the values out.
TEST(MatrixBuilder, ReportsCommasAndInnerBlanksOfTheLastLine) {
  const std::tuple<std::string_view, std::size_t, bool> cases[] = {
      {"1, Anna", 1, false}, {" 1 ,Anna ", 1, false}, {"1, Kovacs Janos", 1, true},
      {"1,  Anna", 1, true}, {"a,b,c", 2, false},     {"", 0, false},
  };
  for (int32_t columns : {2, 0}) {
    MatrixBuilder b = startMatrix(columns, SIZE_MAX);
    for (const auto& [line, commas, inner] : cases) {
      ASSERT_TRUE(addDataLine(b, line));
      EXPECT_EQ(b.lineCommas, commas) << line;
      if (columns > 0) {
        EXPECT_EQ(b.lineInnerBlank, inner) << line;
      }
    }
  }
}

// Whether a blank of `line` did more than lay the values out, by the rule
// written out: a blank removed with no comma, line start or line end beside
// it, or a blank kept because a removed one stood before it.
bool innerBlankByRule(std::string_view line) {
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    if (line[i] != ' ') continue;
    const bool besideComma = i == 0 || line[i - 1] == ',' || line[i + 1] == ',';
    if (line[i + 1] == ' ' || !besideComma) return true;
    ++i;  // the byte after a removed blank is kept unexamined
  }
  return false;
}

// Long lines of blanks, commas and letters in any order: the runs of
// blanks and the blanks beside commas are told as the rule tells them.
TEST(MatrixBuilder, ReportsInnerBlanksAcrossLongLines) {
  std::mt19937 rng(5);
  const char alphabet[] = {' ', ' ', ',', 'a'};
  MatrixBuilder b = startMatrix(3, SIZE_MAX);
  for (int round = 0; round < 20000; ++round) {
    std::string line(rng() % 70, ' ');
    for (char& ch : line)
      ch = alphabet[rng() % sizeof alphabet];
    ASSERT_TRUE(addDataLine(b, line));
    ASSERT_EQ(b.lineInnerBlank, innerBlankByRule(line)) << '"' << line << '"';
    ASSERT_EQ(b.lineCommas, static_cast<std::size_t>(std::count(line.begin(), line.end(), ',')));
  }
}

// A byte that a slip may show in is noted wherever it stands in the line.
TEST(MatrixBuilder, NotesSlipBytesAnywhereInTheLine) {
  const std::string plain = "abcdefghijklmnop, qrstuvwxyz0123456789";
  MatrixBuilder b = startMatrix(2, SIZE_MAX);
  ASSERT_TRUE(addDataLine(b, plain));
  EXPECT_FALSE(b.lineSlipBytes);
  for (const char odd : {'\t', '\x7f', '\xc2', '(', '"', '\0'}) {
    for (std::size_t at = 0; at < plain.size(); ++at) {
      std::string line = plain;
      line[at] = odd;
      ASSERT_TRUE(addDataLine(b, line));
      EXPECT_TRUE(b.lineSlipBytes) << int(odd) << " at " << at;
    }
  }
}

// The lines that addPlainLines takes at the front of each text, after a
// first line of two cells: plain lines only, each whole and short, and
// only into room that the text has.
TEST(MatrixBuilder, TakesOnlyTheLeadingPlainLines) {
#if defined(NATJOIN_NO_PLAIN_LINES)
  GTEST_SKIP() << "plain lines are cut one by one in this build";
#endif
  const std::tuple<std::string_view, std::size_t> cases[] = {
      {"1, 2\n3,4\n", 2}, {"1, 2 \n", 1},   {"1 ,2\n", 1},
      {"1,  2\n", 0},     {"1 2, 3\n", 0},  {" 1, 2\n", 0},
      {"1\n", 0},         {"1, 2, 3\n", 0}, {"1, \"2\"\n", 0},
      {"1, 2\r\n", 0},    {"1,\t2\n", 0},   {"\n1, 2\n", 0},
      {"1, 2\n3, 4", 1},  {"1, 2", 0},      {"1, 2\n\n3, 4\n", 1},
      {",\n", 1},
  };
  for (const auto& [text, lines] : cases) {
    MatrixBuilder b = startMatrix(2, SIZE_MAX);
    ASSERT_TRUE(addDataLine(b, "0, 0"));
    b.matrix.text.reserve(4096);  // lines are taken at once into room already made
    const PlainLines taken = addPlainLines(b, text, SIZE_MAX);
    EXPECT_EQ(taken.lines, lines) << text;
    std::size_t bytes = 0;  // those of the first `lines` lines
    for (std::size_t k = 0; k < lines; ++k)
      bytes = text.find('\n', bytes) + 1;
    EXPECT_EQ(taken.bytes, bytes) << text;
    EXPECT_EQ(b.matrix.rows.rows(), 1 + lines) << text;
  }
  MatrixBuilder b = startMatrix(2, SIZE_MAX);
  ASSERT_TRUE(addDataLine(b, "0, 0"));
  EXPECT_EQ(addPlainLines(b, "1, 2\n", SIZE_MAX).lines, 0u);  // no room yet
  b.matrix.text.reserve(4096);
  EXPECT_EQ(addPlainLines(b, "1, 2\n3, 4\n", 1).lines, 1u);
  ASSERT_TRUE(addDataLine(b, "5"));  // a row left incomplete: nothing is taken at once
  EXPECT_EQ(addPlainLines(b, "1, 2\n", SIZE_MAX).lines, 0u);
}

// Lines taken at once, in one pass or in morsels on several workers, and
// the rest one by one give the matrix of lines all taken one by one (its
// cells and every row's start), and the same refusal at the byte limit.
void expectAtOnceEqualsOneByOne(Pool* pool) {
  std::mt19937 rng(13);
  const char alphabet[] = {'1', '2', 'a', ',', ',', ' ', ' ', '"', '\r', '(', '\x7f', '\x80'};
  std::size_t takenAtOnce = 0;
  for (int round = 0; round < 300; ++round) {
    std::vector<std::string> lines(1 + rng() % 60);
    std::string text;
    for (std::string& line : lines) {
      const unsigned kind = rng() % 4;  // plain, or with odd bytes after or instead
      // Cells of any length, so that lines are shorter and longer than
      // those cut at once.
      line = kind == 0 ? "" : std::to_string(rng() % 1000) + ", " + std::string(rng() % 40, 'b');
      for (std::size_t n = kind < 2 ? rng() % 8 : 0; n > 0; --n)
        line += alphabet[rng() % sizeof alphabet];
      if (line.empty()) line = "x";  // an empty line would end the block
      text += line + '\n';
    }
    const std::size_t limit = rng() % 2 ? SIZE_MAX : 64 + rng() % 512;
    MatrixBuilder one = startMatrix(2, limit), many = startMatrix(2, limit);
    std::size_t accepted = 0;
    while (accepted < lines.size() && addDataLine(one, lines[accepted]))
      ++accepted;
    std::size_t at = 0, bytes = 0;  // lines and bytes of `text` taken by `many`
    bool refused = false;
    while (at < lines.size() && !refused) {
      const std::string_view rest = std::string_view(text).substr(bytes);
      const PlainLines taken = pool != nullptr ? addPlainLinesOn(*pool, many, rest, SIZE_MAX)
                                               : addPlainLines(many, rest, SIZE_MAX);
      at += taken.lines;
      bytes += taken.bytes;
      takenAtOnce += taken.lines;
      if (at == lines.size()) break;
      refused = !addDataLine(many, lines[at]);
      if (!refused) bytes += lines[at++].size() + 1;
    }
    ASSERT_EQ(at, accepted) << "round " << round;
    ASSERT_EQ(viewOf(many.matrix.text), viewOf(one.matrix.text)) << "round " << round;
    ASSERT_EQ(many.matrix.rows.rows(), one.matrix.rows.rows()) << "round " << round;
    for (std::size_t r = 0; r <= one.matrix.rows.rows(); ++r)
      ASSERT_EQ(rowStartIn(many.matrix, 2, r), rowStartIn(one.matrix, 2, r)) << "row " << r;
  }
  EXPECT_GT(takenAtOnce, 1000u);  // the rounds do take lines at once
}

TEST(MatrixBuilder, PlainLinesAtOnceEqualLinesOneByOne) {
#if defined(NATJOIN_NO_PLAIN_LINES)
  GTEST_SKIP() << "plain lines are cut one by one in this build";
#endif
  expectAtOnceEqualsOneByOne(nullptr);
  for (const auto& [workers, morselBytes] : {std::pair{3, 8}, {4, 40}, {8, 3}}) {
    Pool pool(workers, morselBytes);
    expectAtOnceEqualsOneByOne(&pool);
  }
}

// A block of megabytes, taken a megabyte at a time as the reader does, on
// four workers: the matrix is the one that lines one by one make.
TEST(MatrixBuilder, LargeBlockOnManyWorkersEqualsLinesOneByOne) {
#if defined(NATJOIN_NO_PLAIN_LINES)
  GTEST_SKIP() << "plain lines are cut one by one in this build";
#endif
  std::mt19937 rng(5);
  std::string text;
  while (text.size() < (std::size_t{6} << 20))
    text += std::to_string(rng()) + ", " + std::to_string(rng() % 1000) + "\n";
  MatrixBuilder one = startMatrix(2, SIZE_MAX), many = startMatrix(2, SIZE_MAX);
  std::size_t lines = 0;
  for (std::size_t at = 0; at < text.size(); ++lines) {
    const std::size_t end = text.find('\n', at);
    ASSERT_TRUE(addDataLine(one, std::string_view(text).substr(at, end - at)));
    at = end + 1;
  }
  Pool pool(4);
  std::size_t bytes = 0, taken = 0;
  while (bytes < text.size()) {
    const std::string_view chunk = std::string_view(text).substr(bytes, std::size_t{1} << 20);
    const PlainLines atOnce = addPlainLinesOn(pool, many, chunk, SIZE_MAX);
    bytes += atOnce.bytes;
    taken += atOnce.lines;
    if (atOnce.lines > 0) continue;
    const std::size_t end = text.find('\n', bytes);  // no room yet: one line grows it
    ASSERT_TRUE(addDataLine(many, std::string_view(text).substr(bytes, end - bytes)));
    bytes = end + 1;
    ++taken;
  }
  ASSERT_EQ(taken, lines);
  ASSERT_TRUE(viewOf(many.matrix.text) == viewOf(one.matrix.text));
  ASSERT_EQ(many.matrix.rows.rows(), one.matrix.rows.rows());
  for (std::size_t r = 0; r <= one.matrix.rows.rows(); r += 997)
    ASSERT_EQ(rowStartIn(many.matrix, 2, r), rowStartIn(one.matrix, 2, r)) << "row " << r;
}

}  // namespace
}  // namespace natjoin
