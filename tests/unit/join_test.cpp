// The indexed join against the literal one (product, row filter, column
// pass), on the rule cases and on many random relation sets.
#include "relation/join.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "relation/globals.h"
#include "relation/product_join.h"
#include "relation_helpers.h"

namespace natjoin {
namespace {

struct Expected {
  std::vector<ColumnName> columns;
  Rows rows;
};

void expectJoin(const std::vector<Tabla>& relations, const Expected& expected) {
  const Tabla literal = productJoin(relations);
  EXPECT_EQ(literal.name, "result");
  EXPECT_EQ(columnsOf(literal), expected.columns);
  EXPECT_EQ(rowsOf(literal), expected.rows);
  const JoinOutcome fast = indexJoin(relations);
  ASSERT_EQ(fast.status, JoinStatus::ok);
  EXPECT_EQ(fast.relation.name, "result");
  EXPECT_EQ(columnsOf(fast.relation), expected.columns);
  EXPECT_EQ(rowsOf(fast.relation), expected.rows);
}

const ColumnName kA{"a", "int"}, kB{"b", "char5"}, kD{"d", "char5"};

TEST(Join, SharedColumnKeepsMatchingCombinationsInProductOrder) {
  expectJoin({makeTabla("R", {kA, kB}, {{"1", "x"}, {"2", "y"}, {"3", "z"}}),
              makeTabla("S", {kA, kD}, {{"1", "u"}, {"1", "v"}, {"3", "w"}})},
             {{kA, kB, kD}, {{"1", "x", "u"}, {"1", "x", "v"}, {"3", "z", "w"}}});
}

TEST(Join, ThreeRelationsSharingOneColumn) {
  expectJoin({makeTabla("R", {kA}, {{"1"}, {"2"}}), makeTabla("S", {kA}, {{"1"}, {"2"}}),
              makeTabla("T", {kA}, {{"1"}, {"3"}})},
             {{kA}, {{"1"}}});
}

TEST(Join, OneRelationWithPairedColumnsKeepsAgreeingRowsAndTheFirstColumn) {
  expectJoin({makeTabla("R", {kA, kB, kA}, {{"1", "x", "1"}, {"1", "y", "2"}, {"3", "z", "3"}})},
             {{kA, kB}, {{"1", "x"}, {"3", "z"}}});
}

TEST(Join, NoSharedColumnsGiveTheProduct) {
  expectJoin({makeTabla("R", {kA}, {{"1"}, {"2"}}), makeTabla("S", {kB}, {{"x"}, {"y"}})},
             {{kA, kB}, {{"1", "x"}, {"1", "y"}, {"2", "x"}, {"2", "y"}}});
}

TEST(Join, SameNameDifferentTypeIsNotPaired) {
  const ColumnName aChar{"a", "char5"};
  expectJoin({makeTabla("R", {kA}, {{"1"}}), makeTabla("S", {aChar}, {{"2"}})},
             {{kA, aChar}, {{"1", "2"}}});
}

TEST(Join, CellsAreComparedByteForByte) {
  expectJoin({makeTabla("R", {kA}, {{"1"}, {"x"}}), makeTabla("S", {kA}, {{"01"}, {"X"}})},
             {{kA}, {}});
}

TEST(Join, EmptyOrUnfilledRelationEmptiesTheResultButKeepsColumns) {
  expectJoin({makeTabla("R", {kA}, {{"1"}}), makeTabla("S", {kB}, {})}, {{kA, kB}, {}});
  expectJoin({makeTabla("R", {kA}, {{"1"}}), Tabla()}, {{kA}, {}});
}

TEST(Join, ColumnOrderFollowsFirstAppearance) {
  expectJoin({makeTabla("R", {kA, kB}, {{"1", "x"}}), makeTabla("S", {kD, kA}, {{"u", "1"}})},
             {{kA, kB, kD}, {{"1", "x", "u"}}});
}

TEST(ExecJoin, LeavesResultAloneWithoutRelationsAndTablakUnchanged) {
  relNumber = 0;
  tablak.clear();
  EXPECT_EQ(execJoin(), JoinStatus::ok);
  EXPECT_EQ(result.name, "");
  EXPECT_EQ(result.matrix, nullptr);

  relNumber = 1;
  tablak = {makeTabla("R", {kA}, {{"1"}})};
  EXPECT_EQ(execJoin(), JoinStatus::ok);
  EXPECT_EQ(result.name, "result");
  EXPECT_EQ(columnsOf(result), (std::vector<ColumnName>{kA}));
  EXPECT_EQ(rowsOf(tablak[0]), (Rows{{"1"}}));
  EXPECT_EQ(tablak[0].name, "R");
  relNumber = 0;
  tablak.clear();
  result = Tabla();
  preparedJoin.reset();
}

TEST(IndexJoin, RefusesResultsBeyondTheRowCountOnly) {
  std::vector<std::vector<std::string>> rows(2000, {"v"});
  const Tabla big = makeTabla("R", {kA}, rows);
  const Tabla other = makeTabla("S", {kB}, rows);
  const Tabla third = makeTabla("T", {kD}, rows);
  EXPECT_EQ(indexJoin({big, other, third}).status, JoinStatus::tooManyRows);
  EXPECT_EQ(indexJoin({big, other}).relation.rowNumber, 4000000);
}

// A random relation set: few column names, two types, small value sets, so
// that pairs within and across relations, empty relations and relations
// without columns all occur.
std::vector<Tabla> randomRelations(std::mt19937& rng) {
  const char* names[] = {"a", "b", "c"};
  const char* types[] = {"int", "char5"};
  const char* values[] = {"1", "2", "", "x"};
  std::vector<Tabla> relations(1 + rng() % 5);
  for (Tabla& t : relations) {
    std::vector<ColumnName> columns(rng() % 4);
    for (ColumnName& c : columns)
      c = {names[rng() % 3], types[rng() % 4 == 0 ? 1 : 0]};
    Rows rows(rng() % 5);
    for (auto& row : rows) {
      for (std::size_t c = 0; c < columns.size(); ++c)
        row.push_back(values[rng() % 4]);
    }
    t = rng() % 20 == 0 ? Tabla() : makeTabla("R", columns, rows);
  }
  return relations;
}

TEST(IndexJoin, EqualsTheLiteralJoinOnRandomRelationSets) {
  const char* fromEnv = std::getenv("NATJOIN_SEED");
  const unsigned first = fromEnv ? static_cast<unsigned>(std::strtoul(fromEnv, nullptr, 10)) : 1;
  for (unsigned seed = first; seed < first + 5000; ++seed) {
    std::mt19937 rng(seed);
    const std::vector<Tabla> relations = randomRelations(rng);
    const Tabla expected = productJoin(relations);
    const JoinOutcome fast = indexJoin(relations);
    ASSERT_EQ(fast.status, JoinStatus::ok) << "seed " << seed;
    ASSERT_EQ(columnsOf(fast.relation), columnsOf(expected)) << "seed " << seed;
    ASSERT_EQ(rowsOf(fast.relation), rowsOf(expected)) << "seed " << seed;
  }
}

// More than 32 relations are walked one partial row at a time; their
// product stays small because most have a single row.
TEST(IndexJoin, EqualsTheLiteralJoinOnLongJoinLines) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    std::mt19937 rng(seed);
    std::vector<Tabla> relations;
    const std::size_t count = 33 + rng() % 8;
    std::size_t twoRowed = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const ColumnName column{rng() % 3 == 0 ? "b" : "a", "int"};
      Rows rows = {{rng() % 20 == 0 ? "2" : "1"}};
      if (twoRowed < 8 && rng() % 4 == 0) {
        rows.push_back({rng() % 2 == 0 ? "1" : "2"});
        ++twoRowed;
      }
      relations.push_back(makeTabla("R", {column}, rows));
    }
    const Tabla expected = productJoin(relations);
    const JoinOutcome fast = indexJoin(relations);
    ASSERT_EQ(fast.status, JoinStatus::ok) << "seed " << seed;
    ASSERT_EQ(columnsOf(fast.relation), columnsOf(expected)) << "seed " << seed;
    ASSERT_EQ(rowsOf(fast.relation), rowsOf(expected)) << "seed " << seed;
  }
}

}  // namespace
}  // namespace natjoin
