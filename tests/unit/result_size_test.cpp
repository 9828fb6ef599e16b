#include "relation/join/size/result_size.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "relation/join/join.h"
#include "relation/join/size/shared_counts.h"
#include "support/literal_text.h"
#include "support/product_join.h"

namespace natjoin {
namespace {

using Rows = std::vector<std::vector<std::string>>;

constexpr uint64_t kEnoughWork = uint64_t{1} << 40;

// Relations of few column names and values, so that keys are shared
// between steps near and far, within relations too.
std::vector<Tabla> randomRelations(std::mt19937& rng) {
  const char* names[] = {"a", "b", "c", "d"};
  const char* values[] = {"1", "2", "x"};
  std::vector<Tabla> relations(2 + rng() % 3);
  for (Tabla& t : relations) {
    std::vector<ColumnName> columns(1 + rng() % 3);
    for (ColumnName& c : columns)
      c = {names[rng() % 4], "int"};
    Rows rows(1 + rng() % 5);
    for (auto& row : rows) {
      for (std::size_t c = 0; c < columns.size(); ++c)
        row.push_back(values[rng() % 3]);
    }
    t = makeTabla("R", columns, rows);
  }
  return relations;
}

// The count by shared frontiers is the literal join's row count, and stops
// at the limit + 1 when the count passes the limit.
TEST(CountShared, EqualsTheLiteralJoinsRowCount) {
  Pool pool(2, 3);  // indexes built in morsels and regions count the same
  for (unsigned seed = 1; seed <= 2000; ++seed) {
    std::mt19937 rng(seed);
    const std::vector<Tabla> relations = randomRelations(rng);
    const uint64_t expected = static_cast<uint64_t>(productJoin(relations).rowNumber);
    JoinStatus status;
    const std::unique_ptr<PreparedJoin> join = prepareJoin(relations, status, pool);
    ASSERT_EQ(status, JoinStatus::ok);
    ASSERT_TRUE(join->input) << "seed " << seed;
    const SharedCount all = countShared(*join->input, 1000000, kEnoughWork);
    ASSERT_TRUE(all.done);
    ASSERT_EQ(all.rows, expected) << "seed " << seed;
    EXPECT_EQ(countRows(*join->input), expected) << "seed " << seed;
    EXPECT_EQ(countShared(*join->input, 3, kEnoughWork).rows, std::min<uint64_t>(expected, 4))
        << "seed " << seed;
  }
}

// R(a) all alike, S(a, b), T(b, c) one row per b: 2.5 billion rows, each
// completed by a single row of T. Counted row by row that took a minute.
TEST(CountShared, RefusesAChainOfBillionsOfRowsAtOnce) {
  Rows r(50000, {"1"}), s, t;
  for (int i = 0; i < 50000; ++i) {
    s.push_back({"1", std::to_string(i)});
    t.push_back({std::to_string(i), "7"});
  }
  const ColumnName a{"a", "int"}, b{"b", "int"}, c{"c", "int"};
  const std::vector<Tabla> relations = {makeTabla("R", {a}, r), makeTabla("S", {a, b}, s),
                                        makeTabla("T", {b, c}, t)};
  JoinStatus status;
  Pool pool(1);
  const std::unique_ptr<PreparedJoin> join = prepareJoin(relations, status, pool);
  EXPECT_EQ(status, JoinStatus::tooManyRows);
  const SharedCount few = countShared(*join->input, kMaxResultRows, 1000);
  EXPECT_FALSE(few.done);  // more lookups than it was given
}

}  // namespace
}  // namespace natjoin
