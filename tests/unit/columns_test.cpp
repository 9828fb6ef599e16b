/*
 * Pins down how a column list is split into names and types: first the type found inside one
 * element, then whole lists cut into `n` columns. Both tests are tables of input and expected
 * value, and a failure prints the input.
 */
#include "text/columns.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace natjoin {
namespace {

TEST(FindType, CharBeforeIntAndCaseCounts) {
  // A "char" match wins and keeps its whole tail, so "mycharint" gives "charint"; an "int" match
  // drops what follows, so "bint11" gives "int".
  const std::pair<std::string, std::string> cases[] = {
      {"char20", "char20"},
      {"bchar20", "char20"},
      {"varchar10", "char10"},
      {"xvarchar10", "char10"},
      {"bchar20notnull", "char20notnull"},
      {"mycharint", "charint"},
      {"char", "char"},
      {"int", "int"},
      {"aint", "int"},
      {"printer", "int"},
      {"bint11", "int"},
      {"x", ""},
      {"", ""},
      {"cha", ""},
      {"INT", ""},
      {"Char5", ""},
  };
  for (const auto& [element, type] : cases)
    EXPECT_EQ(findType(element), type) << element;
}

TEST(FillColumnNames, Table) {
  using Columns = std::vector<ColumnName>;
  struct Case {
    std::string text;
    // May differ from the element count: surplus elements are ignored, missing ones give empty
    // columns.
    int32_t n;
    Columns expected;
  };
  // Names lose the type by replaceAll's scan: "intervalint" loses both "int"s, but "pointint"
  // keeps the second, adjacent one.
  const Case cases[] = {
      {"aint,bchar20,", 2, {{"a", "int"}, {"b", "char20"}}},
      {"a int, b char(20)", 2, {{"a", "int"}, {"b", "char20"}}},
      {"a\tint, b char (20)", 2, {{"a", "int"}, {"b", "char20"}}},
      {"idint,namechar30,citychar15,", 3, {{"id", "int"}, {"name", "char30"}, {"city", "char15"}}},
      {"aint,bchar10),", 2, {{"a", "int"}, {"b", "char10"}}},
      {"a,bint,", 2, {{"a", ""}, {"b", "int"}}},
      {"aint,,bint,", 3, {{"a", "int"}, {"", ""}, {"b", "int"}}},
      {"xvarchar10,", 1, {{"xvar", "char10"}}},
      {"bchar20notnull,", 1, {{"b", "char20notnull"}}},
      {"chargeint,", 1, {{"", "chargeint"}}},
      {"bint11,", 1, {{"b11", "int"}}},
      {"intervalint,", 1, {{"erval", "int"}}},
      {"pointint,", 1, {{"point", "int"}}},
      {"a  int,", 1, {{"a", "int"}}},
      {"a    int,", 1, {{"a ", "int"}}},
      {"aint,bchar20,", 1, {{"a", "int"}}},
      {"aint,bchar20,", 3, {{"a", "int"}, {"b", "char20"}, {"", ""}}},
      {"aint,bchar20,", 0, {}},
      {"", 1, {{"", ""}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fillColumnNames(c.text, c.n), c.expected) << c.text;
}

}  // namespace
}  // namespace natjoin
