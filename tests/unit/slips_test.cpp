/*
 * Checks the functions that look for likely slips in the input: lines that resemble a header,
 * blanks lost from values, doubtful column types, odd names in the join line, and columns that
 * clash or link between relations. The helpers turn raw text into lists of slips, which the tests
 * then check by position. Column slips are sought in a header already cleaned and split, so those
 * results also rest on replaceES, replaceFirst and fillColumnNames.
 */
#include "text/slips.h"

#include <gtest/gtest.h>

#include "relation/column_links.h"
#include "relation/tabla.h"
#include "support/literal_text.h"
#include "text/columns.h"
#include "text/lists.h"
#include "text/strings.h"

namespace natjoin {
namespace {

// A comma, a second word or a closing parenthesis before the opening one gives an empty name, as
// does a line without an opening one.
TEST(HeaderLikeName, IsOneWordBeforeAParenthesis) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"orders(id int)", "orders"},
      {" orders (id int)", "orders"},
      {"\torders\t(", "orders"},
      {"1, f(x)", ""},
      {"a b(c)", ""},
      {"(a int)", ""},
      {"orders", ""},
      {"", ""},
      {"x)(", ""},
  };
  for (const auto& [line, name] : cases)
    EXPECT_EQ(headerLikeName(line), name) << line;
}

TEST(ChangedValues, CountsValuesWhoseBlanksAreNotLayout) {
  struct Case {
    std::string_view line;
    std::size_t count;
    std::string written, read;
  };
  const Case cases[] = {
      {"1, Anna", 0, "", ""},
      {" 1 ,Anna ", 0, "", ""},
      {"1, Kovacs Janos", 1, "Kovacs Janos", "KovacsJanos"},
      {"1,  Anna", 1, "Anna", " Anna"},  // of two blanks one stays
      {"a b, c d, e", 2, "a b", "ab"},
      {"a\tb", 0, "", ""},  // tabs are kept as they are
  };
  for (const Case& c : cases) {
    // Starts out empty for each case, so a count of 0 must leave both texts empty.
    ChangedValue first;
    EXPECT_EQ(changedValues(c.line, first), c.count) << c.line;
    EXPECT_EQ(first.written, c.written) << c.line;
    EXPECT_EQ(first.read, c.read) << c.line;
  }
}

std::vector<ColumnSlip> slipsOf(std::string_view header, std::string_view name) {
  const std::string columnText = replaceFirst(replaceES(header), name, "");
  return columnSlips(header, name, fillColumnNames(columnText, countElements(columnText)));
}

TEST(ColumnSlips, FindMissingUnknownAndRenamingTypes) {
  EXPECT_TRUE(slipsOf("R(a int, b char(20))", "R").empty());
  EXPECT_TRUE(slipsOf("R (a, b)", "R").empty());  // no column typed: no slip
  EXPECT_TRUE(slipsOf("R", "R").empty());
  // Removing "int" also eats into names: "points int" is cleaned to "pointsint", loses both "int"
  // and leaves "pos". Likewise "b varchar(5)" is taken as a column "bvar" of type char5.
  const std::vector<ColumnSlip> slips =
      slipsOf("R(id int, customer_id itn, points int, b varchar(5), c char)", "R");
  ASSERT_EQ(slips.size(), 4u);
  EXPECT_EQ(slips[0].kind, ColumnSlip::noType);
  EXPECT_EQ(slips[0].declared, "customer_id itn");
  EXPECT_EQ(slips[0].column.name, "customer_iditn");
  EXPECT_EQ(slips[1].kind, ColumnSlip::renamed);
  EXPECT_EQ(slips[1].column.name, "pos");
  EXPECT_EQ(slips[2].kind, ColumnSlip::renamed);
  EXPECT_EQ(slips[2].column.name, "bvar");
  EXPECT_EQ(slips[3].kind, ColumnSlip::unknownType);
  EXPECT_EQ(slips[3].declared, "c char");
}

std::vector<NameSlip> joinLineSlips(std::string_view line) {
  std::vector<NameSlip> slips;
  forEachJoinLineSlip(line, [&](const NameSlip& slip) { slips.push_back(slip); });
  return slips;
}

TEST(JoinLineSlips, FindEmptyNamesAndJoinInsideNames) {
  EXPECT_TRUE(joinLineSlips("join(R, S)").empty());
  EXPECT_TRUE(joinLineSlips("R,S").empty());
  // The text after the last comma counts as a name too, an empty one with index 2, counting from
  // 0.
  const std::vector<NameSlip> slips = joinLineSlips("join(R join S, adjoined,)");
  ASSERT_EQ(slips.size(), 3u);
  EXPECT_EQ(slips[0].kind, NameSlip::joinRemoved);
  EXPECT_EQ(slips[0].written, "R join S");
  EXPECT_EQ(slips[1].written, "adjoined");
  EXPECT_EQ(slips[2].kind, NameSlip::empty);
  EXPECT_EQ(slips[2].index, 2);
  ASSERT_EQ(joinLineSlips("").size(), 1u);
}

TEST(ColumnLinks, TypeClashesAndGroups) {
  const std::vector<Tabla> relations = {
      makeTabla("R", {{"a", "int"}}, {}),
      makeTabla("S", {{"a", "char5"}, {"b", "int"}}, {}),
      makeTabla("T", {{"b", "int"}}, {}),
      makeTabla("U", {{"c", "int"}, {"c", "char1"}}, {}),
  };
  const std::vector<TypeClash> clashes = typeClashes(relations);
  ASSERT_EQ(clashes.size(), 1u);  // within U, the two c are the writer's choice
  EXPECT_EQ(clashes[0].relation, 1);
  EXPECT_EQ(clashes[0].firstRelation, 0);
  // R and S share the name a but not its type, so they stay apart; b int links S and T, and T
  // takes the lower index, 1.
  EXPECT_EQ(linkedGroups(relations), (std::vector<int32_t>{0, 1, 1, 3}));
}

}  // namespace
}  // namespace natjoin
