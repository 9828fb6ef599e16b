/*
 * Pins down the exact results of the text primitives, mostly through tables of input and expected
 * output. The replace functions have peculiar rules for adjacent matches and empty patterns, and
 * replaceES builds on those rules, so a tidier replacement would change how headers and values are
 * read. The comma search and the cell comparison are instead tried over many lengths and
 * positions, because code that works on whole words tends to fail at the edges.
 */
#include "text/strings.h"

#include "support/literal_text.h"
#include "text/cell_bytes.h"
#include "text/find_comma.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace natjoin {
namespace {

using namespace std::string_literals;

// An empty pattern is found in any text but the empty one, which contains nothing.
TEST(IsContain, Table) {
  struct Case {
    std::string text, pattern;
    bool expected;
  };
  const Case cases[] = {
      {"abc", "bc", true}, {"abc", "cd", false}, {"ab", "abc", false},
      {"abc", "", true},   {"", "", false},      {"a\0b"s, "\0"s, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(isContain(c.text, c.pattern), c.expected) << c.text;
}

// After a removal the scan skips one byte of the shortened text. "a   b" loses the blank at 1,
// goes on at 2 and removes the blank there, leaving "a b"; in "a  b" position 2 is already the b,
// so one blank stays.
TEST(ReplaceAll, ScanResumesOnePastEachRemoval) {
  struct Case {
    std::string text, pattern, replacement, expected;
  };
  const Case cases[] = {
      {"a b c", " ", "", "abc"},
      {"a  b", " ", "", "a b"},
      {"a   b", " ", "", "a b"},
      {"a    b", " ", "", "a  b"},
      {"  x", " ", "", " x"},
      {"x))", ")", "", "x)"},
      {"ababab", "ab", "", "ab"},
      {"aabb", "ab", "", "ab"},
      {"pointint", "int", "", "point"},
      {"R1joinR2,", "join", "", "R1R2,"},
      {"abc", "", "", "abc"},
      {"aXbX", "X", "YY", "aYYbYY"},
      {"x ", " ", "", "x"},
      {"\xff \0 \x80"s, " ", "", "\xff\0\x80"s},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(replaceAll(c.text, c.pattern, c.replacement), c.expected)
        << '"' << c.text << "\" / \"" << c.pattern << '"';
  }
}

// Shifting the tail at each of the 2^19 removals would move about 2^38 bytes, so a quadratic
// version shows up as a very slow test.
TEST(ReplaceAll, LongRunsStayLinearAndKeepHalf) {
  const std::string blanks(1 << 20, ' ');
  EXPECT_EQ(replaceAll(blanks, " ", ""), std::string(1 << 19, ' '));
}

// An empty pattern matches at the very start, so the replacement is put in front; replaceAll
// leaves the text alone in that case.
TEST(ReplaceFirst, Table) {
  struct Case {
    std::string text, pattern, replacement, expected;
  };
  const Case cases[] = {
      {"R1aint,bchar20),", "R1", "", "aint,bchar20),"},
      {"xR1R1", "R1", "", "xR1"},
      {"abc", "zz", "-", "abc"},
      {"abc", "", "-", "-abc"},
      {"", "", "-", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(replaceFirst(c.text, c.pattern, c.replacement), c.expected);
}

// Of two adjacent parentheses one survives, hence "20)" in the first cases. The result "ab," for
// "a \t b" needs blanks removed before tabs: the other order would bring the two blanks together
// and keep one. A closing comma is added even to an empty text.
TEST(ReplaceES, Table) {
  struct Case {
    std::string text, expected;
  };
  const Case cases[] = {
      {"R1 (a int, b char(20))", "R1aint,bchar20),"},
      {"R1( a int, b char(20) )", "R1aint,bchar20),"},
      {"S(b char(10), c int)", "Sbchar10,cint,"},
      {"join(R1, R2,\tR3)", "joinR1,R2,R3,"},
      {"a  b", "a b,"},
      {"a \t b", "ab,"},
      {"((x))", "(x),"},
      {"", ","},
      {",,", ",,,"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(replaceES(c.text), c.expected) << c.text;
}

// Every text of up to 9 bytes from a comma and bytes that a word-at-a-time
// search could mistake for one (its neighbour, bytes with the high bit,
// zero), and longer texts with commas at each position: the first comma is
// found.
TEST(FindComma, EqualsAPlainSearch) {
  const char alphabet[] = {',', '-', '\xac', '\xff', '\0'};
  std::string text;
  // A failed ASSERT_EQ leaves only this lambda, so the loops carry on with the next text.
  auto check = [&] {
    const char* begin = text.data();
    const char* end = begin + text.size();
    ASSERT_EQ(findComma(begin, end), std::find(begin, end, ',')) << text;
  };
  // There are 5^length texts of each length, and the base-5 digits of n choose their bytes.
  for (int length = 0, combos = 1; length <= 9; ++length, combos *= 5) {
    for (int n = 0; n < combos; ++n) {
      text.clear();
      for (int i = 0, m = n; i < length; ++i, m /= 5)
        text.push_back(alphabet[m % 5]);
      check();
    }
  }
  for (int length = 0; length <= 24; ++length) {
    // With at equal to length the text has no comma, and the search must return its end.
    for (int at = 0; at <= length; ++at) {
      text.assign(static_cast<std::size_t>(length), '\xac');
      if (at < length) text[static_cast<std::size_t>(at)] = ',';
      check();
      // A second comma right behind the first must not be reported in its place.
      if (at + 1 < length) text[static_cast<std::size_t>(at) + 1] = ',';
      check();
    }
  }
}

// Each length takes its own loads (fewer than 8 bytes, up to 16, more):
// a byte changed anywhere is seen, and no load reaches past the cell (the
// cells end where their heap blocks end, which AddressSanitizer checks).
TEST(SameCell, SeesEveryByteOfEveryLength) {
  for (std::size_t n = 0; n <= 20; ++n) {
    std::string text(n, 'x');
    for (std::size_t i = 0; i < n; ++i)
      text[i] = static_cast<char>('a' + i);
    const std::vector<char> a(text.begin(), text.end());
    std::vector<char> b = a;
    const std::string_view cellA(a.data(), n);
    EXPECT_TRUE(sameCell(cellA, std::string_view(b.data(), n))) << n;
    for (std::size_t i = 0; i < n; ++i) {
      // A comma differs from all the letters used, a to t, and is undone below, so exactly one
      // byte differs at a time.
      b[i] = ',';
      EXPECT_FALSE(sameCell(cellA, std::string_view(b.data(), n))) << n << " at " << i;
      b[i] = a[i];
    }
    EXPECT_FALSE(sameCell(cellA, text + "a")) << n;
  }
}

}  // namespace
}  // namespace natjoin
