#include "relation/parallel/pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace natjoin {
namespace {

// More workers than this machine has processors, so that workers wait for
// one another.
int32_t manyWorkers() {
  return static_cast<int32_t>(2 * std::max(1u, std::thread::hardware_concurrency()) + 1);
}

TEST(Pool, RunsEveryMorselOnceOnItsWorkers) {
  for (const int32_t workers : {1, 2, 3, 8, manyWorkers()}) {
    Pool pool(workers);
    for (const int64_t count : {int64_t{0}, int64_t{1}, int64_t{5}, int64_t{1000}}) {
      std::vector<std::atomic<int>> runs(static_cast<std::size_t>(count));
      std::atomic<bool> workerInRange{true};
      pool.forEachMorsel(count, [&](int64_t m, int32_t w) {
        ++runs[static_cast<std::size_t>(m)];
        if (w < 0 || w >= workers) workerInRange = false;
      });
      EXPECT_TRUE(workerInRange);
      EXPECT_TRUE(std::all_of(runs.begin(), runs.end(), [](const auto& r) { return r == 1; }))
          << workers << " workers, " << count << " morsels";
    }
  }
}

// Stages in quick succession, some with long morsels and some with short
// ones, so that threads come to a stage late, after it closed, or while
// another thread still runs its last morsel: each stage still runs each of
// its morsels once and returns only when they have all ended.
TEST(Pool, StagesInQuickSuccessionEachRunWhole) {
  for (const int32_t workers : {2, 3, manyWorkers()}) {
    Pool pool(workers);
    for (int stage = 0; stage < 2000; ++stage) {
      const int64_t count = 2 + stage % 7;
      std::vector<int> runs(static_cast<std::size_t>(count), 0);  // each morsel writes its own
      pool.forEachMorsel(count, [&](int64_t m, int32_t) {
        if (stage % 50 == 0 && m == count - 1)
          std::this_thread::sleep_for(std::chrono::microseconds(300));
        ++runs[static_cast<std::size_t>(m)];
      });
      ASSERT_TRUE(std::all_of(runs.begin(), runs.end(), [](int r) { return r == 1; }))
          << workers << " workers, stage " << stage;
    }
  }
}

TEST(Pool, OneWorkerRunsOnTheCallingThread) {
  Pool pool(1);
  const std::thread::id caller = std::this_thread::get_id();
  bool elsewhere = false;
  pool.forEachMorsel(100, [&](int64_t, int32_t) {
    elsewhere = elsewhere || std::this_thread::get_id() != caller;
  });
  EXPECT_FALSE(elsewhere);
}

// The pieces of a morsel: "m.0 m.1 ... m.(m % 5)", the last one handed to
// finish, the others committed in the morsel's turn.
void makePieces(int64_t m, InOrder& order) {
  std::string piece;
  const int64_t pieces = 1 + m % 5;
  if (pieces > 1 && !order.waitForTurn(m)) return;
  for (int64_t p = 0; p + 1 < pieces; ++p)
    order.commit(std::to_string(m) + "." + std::to_string(p) + " ");
  if (m % 3 == 0) std::this_thread::yield();
  piece = std::to_string(m) + "." + std::to_string(pieces - 1) + " ";
  order.finish(m, piece);
}

std::string expectedPieces(int64_t count) {
  std::string all;
  for (int64_t m = 0; m < count; ++m)
    for (int64_t p = 0; p < 1 + m % 5; ++p)
      all += std::to_string(m) + "." + std::to_string(p) + " ";
  return all;
}

// Whatever the order in which the morsels end, and whether they wait for
// their turn or leave their piece waiting, what they make is committed in
// morsel order, one commit at a time.
TEST(Pool, PiecesAreCommittedInMorselOrder) {
  for (const int32_t workers : {1, 3, manyWorkers()}) {
    Pool pool(workers);
    for (int round = 0; round < 2; ++round) {  // a pool serves stage after stage
      std::string committed;
      pool.forEachMorselInOrder(
          600, [&](int64_t m, int32_t, InOrder& order) { makePieces(m, order); },
          [&](std::string_view piece) { committed.append(piece); });
      EXPECT_EQ(committed, expectedPieces(600)) << workers << " workers";
    }
  }
}

// A task or a commit that throws stops the stage: the exception reaches the
// caller once, morsels waiting for their turn give up, and the pool serves
// the next stage.
TEST(Pool, AnExceptionStopsTheStageAndReachesTheCaller) {
  Pool pool(4);
  std::atomic<int> gaveUp{0};
  EXPECT_THROW(pool.forEachMorselInOrder(
                   200,
                   [&](int64_t m, int32_t, InOrder& order) {
                     if (m == 3) throw std::runtime_error("morsel 3");
                     if (!order.waitForTurn(m)) ++gaveUp;
                     std::string piece = "x";
                     order.finish(m, piece);
                   },
                   [](std::string_view) {}),
               std::runtime_error);
  EXPECT_THROW(pool.forEachMorselInOrder(
                   100,
                   [&](int64_t m, int32_t, InOrder& order) {
                     std::string piece = std::to_string(m);
                     order.finish(m, piece);
                   },
                   [](std::string_view piece) {
                     if (piece == "50") throw std::runtime_error("commit 50");
                   }),
               std::runtime_error);
  EXPECT_THROW(pool.forEachMorsel(50,
                                  [](int64_t m, int32_t) {
                                    if (m == 49) throw std::runtime_error("last");
                                  }),
               std::runtime_error);
  std::atomic<int64_t> sum{0};
  pool.forEachMorsel(100, [&](int64_t m, int32_t) { sum += m; });
  EXPECT_EQ(sum, 4950);
}

// Morsels of a stage over as many rows as a relation may hold cover them
// without a gap or an overflow: the arithmetic is 64-bit. (A first
// relation of 2147475457 rows once overflowed the writing's chunks.)
TEST(MorselRows, CoverRowsUpToTheCountLimit) {
  EXPECT_EQ(morselRows(2, 10, 25).from, 20);
  EXPECT_EQ(morselRows(2, 10, 25).to, 25);
  for (const int32_t rows : {INT32_MAX, 2147475457, 1000}) {
    for (const int64_t size : {int64_t{1}, int64_t{1024}, int64_t{8192}, int64_t{1} << 20}) {
      const int64_t count = morselCount(rows, size);
      EXPECT_EQ(count, (int64_t{rows} + size - 1) / size);
      for (int64_t k = std::max<int64_t>(0, count - 3); k < count; ++k) {
        const MorselRows r = morselRows(k, size, rows);
        EXPECT_EQ(r.from, k * size);
        EXPECT_EQ(r.to, std::min<int64_t>((k + 1) * size, rows));
      }
      EXPECT_EQ(morselRows(count - 1, size, rows).to, rows);
    }
  }
}

TEST(Pool, MorselSizeIsTheStagesUnlessATestSetsIt) {
  EXPECT_EQ(Pool(2).morselSize(4096), 4096);
  EXPECT_EQ(Pool(2, 3).morselSize(4096), 3);
}

}  // namespace
}  // namespace natjoin
