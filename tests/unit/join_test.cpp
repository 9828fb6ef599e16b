// The indexed join against the literal one (product, row filter, column
// pass), on the rule cases and on many random relation sets.
#include "relation/join/join.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "relation/globals.h"
#include "relation/join/index/index_build.h"
#include "relation_helpers.h"
#include "support/index_join.h"
#include "support/literal_text.h"
#include "support/product_join.h"

namespace natjoin {
namespace {

template <typename T>
std::vector<T> listOf(Slice<T> s) {
  return {s.begin(), s.end()};
}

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
  Pool pool(1);
  relNumber = 0;
  tablak.clear();
  std::unique_ptr<PreparedJoin> join;
  EXPECT_EQ(execJoin(join, pool), JoinStatus::ok);
  EXPECT_EQ(join, nullptr);
  EXPECT_EQ(result.name, "");
  EXPECT_EQ(result.matrix, nullptr);

  relNumber = 1;
  tablak = {makeTabla("R", {kA}, {{"1"}})};
  EXPECT_EQ(execJoin(join, pool), JoinStatus::ok);
  EXPECT_NE(join, nullptr);
  EXPECT_EQ(result.name, "result");
  EXPECT_EQ(columnsOf(result), (std::vector<ColumnName>{kA}));
  EXPECT_EQ(rowsOf(tablak[0]), (Rows{{"1"}}));
  EXPECT_EQ(tablak[0].name, "R");
  relNumber = 0;
  tablak.clear();
  result = Tabla();
}

TEST(IndexJoin, RefusesResultsBeyondTheRowCountOnly) {
  std::vector<std::vector<std::string>> rows(2000, {"v"});
  const Tabla big = makeTabla("R", {kA}, rows);
  const Tabla other = makeTabla("S", {kB}, rows);
  const Tabla third = makeTabla("T", {kD}, rows);
  EXPECT_EQ(indexJoin({big, other, third}).status, JoinStatus::tooManyRows);
  EXPECT_EQ(indexJoin({big, other}).relation.rowNumber, 4000000);
}

// A result whose bound (each relation's largest group at once) passes the
// row limit while the result itself is small is counted, and fits.
TEST(IndexJoin, CountsTheRowsWhenOnlyTheBoundPassesTheLimit) {
  Rows left, right;
  for (int i = 0; i < 50000; ++i) {
    left.push_back({std::to_string(i)});
    right.push_back({"x"});
  }
  left.push_back({"x"});
  const JoinOutcome joined = indexJoin({makeTabla("R", {kA}, left), makeTabla("S", {kA}, right)});
  ASSERT_EQ(joined.status, JoinStatus::ok);
  EXPECT_EQ(joined.relation.rowNumber, 50000);
}

// These two keys share their index slot and their hash's tag in an index
// of two rows: only their bytes tell them apart.
TEST(IndexJoin, KeysOfEqualSlotAndTagStayApart) {
  expectJoin({makeTabla("R", {kA, kB}, {{"k14084", "x"}, {"k16324", "y"}}),
              makeTabla("S", {kA, kD}, {{"k16324", "u"}, {"k14084", "v"}})},
             {{kA, kB, kD}, {{"k14084", "x", "v"}, {"k16324", "y", "u"}}});
}

struct PlanCase {
  std::vector<std::vector<const char*>> columns;  // per relation, all of type int
  std::vector<int32_t> order;
  std::size_t sharedPrefix;
};

TEST(PlanJoin, WalksEachRelationAfterOneItMeetsWhereTheJoinLineAllows) {
  const PlanCase cases[] = {
      {{{"a", "b"}, {"b", "c"}, {"c", "d"}}, {0, 1, 2}, 3},
      {{{"a"}, {"b"}}, {0, 1}, 2},
      {{{"a"}, {"b"}, {"a", "b"}}, {0, 2, 1}, 1},
      {{{"a"}, {"b"}, {"c"}, {"b", "c"}}, {0, 1, 3, 2}, 2},
      {{{"a"}, {}, {"a"}}, {0, 2, 1}, 1},
      {{{"a", "b"}, {"c"}, {"b"}, {"c", "a"}}, {0, 2, 3, 1}, 1},
  };
  for (const PlanCase& c : cases) {
    std::vector<Tabla> relations;
    for (const auto& names : c.columns) {
      std::vector<ColumnName> columns;
      for (const char* name : names)
        columns.push_back({name, "int"});
      relations.push_back(makeTabla("R", columns, {}));
    }
    const JoinPlan plan = planJoin(relations);
    EXPECT_EQ(plan.steps.relation, c.order);
    EXPECT_EQ(plan.sharedPrefix, c.sharedPrefix);
  }
}

TEST(PlanJoin, KeysComeFromTheFirstStepThatHasTheColumn) {
  const ColumnName a{"a", "int"}, b{"b", "int"};
  const JoinPlan plan =
      planJoin({makeTabla("R", {a}, {}), makeTabla("S", {b}, {}), makeTabla("T", {b, a, a}, {})});
  ASSERT_EQ(plan.steps.size(), 3u);
  const StepPlan t = plan.steps[1];  // T is walked right after R
  EXPECT_EQ(t.relation, 2);
  EXPECT_EQ(listOf(t.keyCols), (std::vector<int32_t>{1}));
  EXPECT_EQ(t.keySources[0].step, 0);
  EXPECT_EQ(listOf(t.selfPairs), (std::vector<std::pair<int32_t, int32_t>>{{1, 2}}));
  const StepPlan s = plan.steps[2];
  EXPECT_EQ(listOf(s.keyCols), (std::vector<int32_t>{0}));
  EXPECT_EQ(s.keySources[0].step, 1);
  EXPECT_EQ(s.keySources[0].column, 0);
}

// A group's row count is kept in one byte while the index is built; groups
// of 255 rows or more are counted again, and keep every row in order.
TEST(IndexJoin, GroupsOfManyRowsKeepEveryRowInOrder) {
  const ColumnName a{"a", "int"}, b{"b", "int"};
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < 600; ++i) {
    rows.push_back({"k", std::to_string(i)});
    if (i % 2 == 0) rows.push_back({"j", std::to_string(i)});
  }
  rows.push_back({"m", "0"});
  for (const char* key : {"k", "j", "m"}) {
    const std::vector<Tabla> relations = {makeTabla("R", {a}, {{key}, {"k"}}),
                                          makeTabla("S", {a, b}, rows)};
    EXPECT_EQ(rowsOf(indexJoin(relations).relation), rowsOf(productJoin(relations))) << key;
  }
}

// A large index is built in rounds of morsels of rows, its table cut into
// regions that workers fill at once; a group whose rows lie in several
// morsels and rounds still keeps every row, in row order, whatever the
// number of workers.
TEST(IndexJoin, LargeIndexKeepsGroupsAcrossChunksInRowOrder) {
  const ColumnName a{"a", "int"}, b{"b", "int"};
  constexpr int kRows = 300000, kKeys = 70001;
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < kRows; ++i)
    rows.push_back({std::to_string(i % kKeys), std::to_string(i)});
  std::vector<std::vector<std::string>> probe = {{"none"}}, expected;
  for (int k = 0; k < kKeys; ++k) {
    const int key = static_cast<int>((int64_t{k} * 7919) % kKeys);  // every key, out of order
    probe.push_back({std::to_string(key)});
    for (int i = key; i < kRows; i += kKeys)
      expected.push_back({std::to_string(key), std::to_string(i)});
  }
  const std::vector<Tabla> relations = {makeTabla("R", {a}, probe), makeTabla("S", {a, b}, rows)};
  EXPECT_EQ(rowsOf(indexJoin(relations).relation), expected);
  for (const auto& [workers, morsel] : {std::pair{2, 1000}, {3, 4096}, {8, 77}}) {
    Pool pool(workers, morsel);
    EXPECT_EQ(rowsOf(indexJoin(relations, &pool).relation), expected) << workers << " workers";
  }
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

// A relation set whose join line walks out of order: the first two
// relations share nothing and a later one ties them; relations without
// columns and a random fourth relation come and go.
std::vector<Tabla> reorderedRelations(std::mt19937& rng) {
  const char* values[] = {"1", "2", ""};
  const auto rows = [&](std::size_t width) {
    Rows r(rng() % 6);
    for (auto& row : r) {
      for (std::size_t c = 0; c < width; ++c)
        row.push_back(values[rng() % 3]);
    }
    return r;
  };
  const ColumnName a{"a", "int"}, b{"b", "int"}, c{"c", "int"}, x{"x", "int"};
  std::vector<Tabla> relations = {makeTabla("R", {a, x}, rows(2)), makeTabla("S", {b}, rows(1)),
                                  makeTabla("T", {b, a}, rows(2))};
  if (rng() % 2) relations.push_back(makeTabla("U", {rng() % 2 ? c : x, b}, rows(2)));
  if (rng() % 3 == 0) relations.insert(relations.begin() + 1, makeTabla("Z", {}, rows(0)));
  if (relations.size() > 3 && rng() % 3 == 0)
    std::swap(relations[relations.size() - 1], relations[relations.size() - 2]);
  return relations;
}

TEST(IndexJoin, ReorderedWalksEqualTheLiteralJoin) {
  for (unsigned seed = 1; seed <= 3000; ++seed) {
    std::mt19937 rng(seed);
    const std::vector<Tabla> relations = reorderedRelations(rng);
    ASSERT_FALSE(walksInProductOrder(planJoin(relations))) << "seed " << seed;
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

// Random joins built on several workers with morsels of a few rows, so
// that every index crosses morsel and round boundaries, equal the literal
// join.
TEST(IndexJoin, EqualsTheLiteralJoinOnManyWorkers) {
  Pool pool(3, 2);
  for (unsigned seed = 1; seed <= 1500; ++seed) {
    std::mt19937 rng(seed);
    const std::vector<Tabla> relations = seed % 2 ? randomRelations(rng) : reorderedRelations(rng);
    const Tabla expected = productJoin(relations);
    const JoinOutcome fast = indexJoin(relations, &pool);
    ASSERT_EQ(fast.status, JoinStatus::ok) << "seed " << seed;
    ASSERT_EQ(rowsOf(fast.relation), rowsOf(expected)) << "seed " << seed;
  }
}

}  // namespace
}  // namespace natjoin
