// The whole run gives the same bytes at any number of workers: inputs of
// every benchmark shape, at a small scale, and the fuzz corpus, at 1, 2, 3
// and 8 workers and at more workers than this machine has processors,
// with morsels of a few rows, so that every stage crosses morsel, round
// and region boundaries.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/run_in_memory.h"

namespace natjoin {
namespace {

// Cells are held as integers whatever type the column text declares; each row needs one value per
// column.
struct Relation {
  std::string name;
  std::vector<std::string> columns;  // "name type"
  std::vector<std::vector<int64_t>> rows;
};

// Gives the text form the reader takes: "join(R, S)", a blank line, then for each relation its
// header "R(k int, x int)", one line "0, 5" per row and a closing blank line.
std::string inputOf(const std::vector<Relation>& relations) {
  std::ostringstream out;
  out << "join(";
  for (std::size_t r = 0; r < relations.size(); ++r)
    out << (r > 0 ? ", " : "") << relations[r].name;
  out << ")\n\n";
  for (const Relation& r : relations) {
    out << r.name << "(";
    for (std::size_t c = 0; c < r.columns.size(); ++c)
      out << (c > 0 ? ", " : "") << r.columns[c];
    out << ")\n";
    for (const auto& row : r.rows) {
      for (std::size_t c = 0; c < row.size(); ++c)
        out << (c > 0 ? ", " : "") << row[c];
      out << "\n";
    }
    out << "\n";
  }
  return out.str();
}

// Gives 0 to n - 1; `n` must be above 0, since 0 would divide by zero.
int64_t below(std::mt19937& rng, int64_t n) {
  return static_cast<int64_t>(rng() % static_cast<uint64_t>(n));
}

// A permutation of 0 to n - 1: no value repeats, so a key column filled from it matches each key
// once.
std::vector<int64_t> shuffled(int64_t n, std::mt19937& rng) {
  std::vector<int64_t> v(static_cast<std::size_t>(n));
  for (int64_t i = 0; i < n; ++i)
    v[static_cast<std::size_t>(i)] = i;
  std::shuffle(v.begin(), v.end(), rng);
  return v;
}

// `count` relations of `n` rows, each meeting the next on one column.
std::vector<Relation> chain(int count, int64_t n, std::mt19937& rng) {
  std::vector<Relation> relations;
  for (int r = 0; r < count; ++r) {
    // Neighbours share one name: R0(c0, c1) meets R1(c1, c2) on c1.
    const std::string a = "c" + std::to_string(r), b = "c" + std::to_string(r + 1);
    Relation rel{"R" + std::to_string(r), {a + " int", b + " int"}, {}};
    const std::vector<int64_t> targets = shuffled(n, rng);
    // Both columns hold each of 0 to n - 1 once, so a row meets exactly one row of the next
    // relation and the join keeps `n` rows.
    for (int64_t i = 0; i < n; ++i)
      rel.rows.push_back({i, targets[static_cast<std::size_t>(i)]});
    relations.push_back(rel);
  }
  return relations;
}

// The benchmark's shapes (bench/generate.py), a few thousand rows each.
std::vector<std::pair<std::string, std::string>> shapes() {
  // The seed is fixed and the shapes draw from this one generator in turn, so a draw added to one
  // shape changes the data of those after it.
  std::mt19937 rng(42);
  std::vector<std::pair<std::string, std::string>> inputs;
  inputs.push_back({"chain3", inputOf(chain(3, 3000, rng))});
  inputs.push_back({"chain20", inputOf(chain(20, 500, rng))});
  // Each side holds 200 keys ten times, so the join gives 200 * 10 * 10 = 20000 rows.
  std::vector<Relation> fanout = {{"R", {"k int", "x int"}, {}}, {"S", {"k int", "y int"}, {}}};
  for (Relation& r : fanout)
    for (int64_t i = 0; i < 2000; ++i)
      r.rows.push_back({i % 200, below(rng, 1000000)});
  inputs.push_back({"fanout", inputOf(fanout)});
  // No column is shared: the result is the full product, 60 * 60 = 3600 rows.
  std::vector<Relation> cross = {{"R", {"a int"}, {}}, {"S", {"b int"}, {}}};
  for (int64_t i = 0; i < 60; ++i) {
    cross[0].rows.push_back({i});
    cross[1].rows.push_back({i + 7});
  }
  inputs.push_back({"cross", inputOf(cross)});
  // Each of d1, d2 and d3 stays below 400 and so finds exactly one row in its D relation: 4000
  // result rows.
  std::vector<Relation> star = {{"F", {"id int", "d1 int", "d2 int", "d3 int", "v int"}, {}}};
  for (int64_t i = 0; i < 4000; ++i)
    star[0].rows.push_back(
        {i, below(rng, 400), below(rng, 400), below(rng, 400), below(rng, 1000)});
  for (int d = 1; d <= 3; ++d) {
    const std::string n = std::to_string(d);
    star.push_back({"D" + n, {"d" + n + " int", "n" + n + " char(12)"}, {}});
    for (int64_t i = 0; i < 400; ++i)
      star.back().rows.push_back({i, i * 31});
  }
  inputs.push_back({"star4", inputOf(star)});
  // The limit of each key is itself drawn, from 1 to 300, so small keys come up far more often
  // than large ones and the groups differ widely in size.
  std::vector<Relation> zipf = {{"R", {"k int", "x int"}, {}}, {"S", {"k int", "y int"}, {}}};
  for (Relation& r : zipf)
    for (int64_t i = 0; i < 700; ++i)
      r.rows.push_back({below(rng, 1 + below(rng, 300)), below(rng, 1000)});
  inputs.push_back({"zipf2", inputOf(zipf)});
  // R and S share no column: joined first, they would make 3000 * 3000 pairs, though T leaves only
  // 3000 rows.
  std::vector<Relation> bad = {
      {"R", {"a int"}, {}}, {"S", {"b int"}, {}}, {"T", {"a int", "b int"}, {}}};
  const std::vector<int64_t> targets = shuffled(3000, rng);
  for (int64_t i = 0; i < 3000; ++i) {
    bad[0].rows.push_back({i});
    bad[1].rows.push_back({i});
    bad[2].rows.push_back({i, targets[static_cast<std::size_t>(i)]});
  }
  inputs.push_back({"badorder", inputOf(bad)});
  std::vector<Relation> wide = {{"R", {"k int"}, {}}, {"S", {"k int"}, {}}};
  for (int c = 0; c < 49; ++c) {
    wide[0].columns.push_back("r" + std::to_string(c) + " int");
    wide[1].columns.push_back("s" + std::to_string(c) + " int");
  }
  const std::vector<int64_t> keys = shuffled(1000, rng);
  for (int64_t i = 0; i < 1000; ++i)
    for (int side = 0; side < 2; ++side) {
      // The same keys stand in order on one side and shuffled on the other, so each row finds one
      // partner.
      std::vector<int64_t> row = {side == 0 ? i : keys[static_cast<std::size_t>(i)]};
      for (int c = 0; c < 49; ++c)
        row.push_back(below(rng, 1000000));
      wide[static_cast<std::size_t>(side)].rows.push_back(row);
    }
  inputs.push_back({"wide", inputOf(wide)});
  // Row r of the chain is (r, r + 1), which meets the next relation's only row; 2000 relations
  // give a single row of 2001 columns.
  std::vector<Relation> many;
  for (int r = 0; r < 2000; ++r)
    many.push_back({"R" + std::to_string(r),
                    {"c" + std::to_string(r) + " int", "c" + std::to_string(r + 1) + " int"},
                    {{r, r + 1}}});
  inputs.push_back({"manyblocks", inputOf(many)});
  return inputs;
}

// The worker counts and morsel sizes each input runs at.
struct Setting {
  int32_t workers;
  int64_t morsel;
};
std::vector<Setting> settings() {
  // hardware_concurrency may return 0 when the count is unknown; the maximum keeps the last
  // setting at three workers or more.
  const auto processors = static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
  return {{1, 1}, {2, 3}, {3, 1}, {3, 64}, {8, 2}, {2 * processors + 1, 5}};
}

// The reference is one worker at the pool's default morsel size. A result whose bound passes 2^20
// rows is not written, so then the comparison covers the input copy and the warnings. A failed
// ASSERT leaves this function only; the caller goes on to its next input.
void expectSameAtAnyWorkerCount(const std::string& name, const std::string& input) {
  Pool one(1);
  const RunInMemory expected = runInMemory(input, one, uint64_t{1} << 20);
  for (const Setting& s : settings()) {
    Pool pool(s.workers, s.morsel);
    const RunInMemory got = runInMemory(input, pool, uint64_t{1} << 20);
    ASSERT_EQ(got.output, expected.output) << name << ", " << s.workers << " workers";
    ASSERT_EQ(got.warnings, expected.warnings) << name << ", " << s.workers << " workers";
  }
}

TEST(AnyWorkers, BenchmarkShapesGiveTheSameBytes) {
  for (const auto& [name, input] : shapes())
    expectSameAtAnyWorkerCount(name, input);
}

TEST(AnyWorkers, FuzzCorpusGivesTheSameBytes) {
  const std::filesystem::path corpus =
      std::filesystem::path(NATJOIN_SOURCE_DIR) / "fuzz/corpus/pipeline";
  std::error_code error;
  if (!std::filesystem::is_directory(corpus, error)) GTEST_SKIP() << "no corpus at " << corpus;
  int units = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    // Binary mode and the stream buffer iterator pass every byte on unchanged, line ends and
    // blanks included.
    std::ifstream file(entry.path(), std::ios::binary);
    const std::string input((std::istreambuf_iterator<char>(file)), {});
    expectSameAtAnyWorkerCount(entry.path().filename().string(), input);
    ++units;
  }
  // A corpus directory that exists but is empty fails here instead of passing with nothing
  // compared.
  EXPECT_GT(units, 0);
}

}  // namespace
}  // namespace natjoin
