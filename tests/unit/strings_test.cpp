#include "text/strings.h"

#include <gtest/gtest.h>

#include <string>

namespace natjoin {
namespace {

using namespace std::string_literals;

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

TEST(ReplaceAll, LongRunsStayLinearAndKeepHalf) {
  const std::string blanks(1 << 20, ' ');
  EXPECT_EQ(replaceAll(blanks, " ", ""), std::string(1 << 19, ' '));
}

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

}  // namespace
}  // namespace natjoin
