#include "relation/parallel/pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <stdexcept>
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

TEST(Pool, OneWorkerRunsOnTheCallingThread) {
  Pool pool(1);
  const std::thread::id caller = std::this_thread::get_id();
  bool elsewhere = false;
  pool.forEachMorsel(100, [&](int64_t, int32_t) {
    elsewhere = elsewhere || std::this_thread::get_id() != caller;
  });
  EXPECT_FALSE(elsewhere);
}

// Whatever the order in which the morsels end, what they hand out in their
// turn comes in morsel order.
TEST(Pool, TurnsComeInMorselOrder) {
  Pool pool(manyWorkers());
  std::vector<int64_t> order;
  pool.forEachMorselInOrder(500, [&](int64_t m, int32_t, Turns& turns) {
    if (m % 7 == 0) std::this_thread::yield();
    ASSERT_TRUE(turns.waitFor(m));
    order.push_back(m);  // only the morsel whose turn it is writes
  });
  ASSERT_EQ(order.size(), 500u);
  for (int64_t m = 0; m < 500; ++m)
    EXPECT_EQ(order[static_cast<std::size_t>(m)], m);
}

// A task that throws stops the stage: the exception reaches the caller
// once, morsels waiting for their turn give up, and the pool serves the
// next stage.
TEST(Pool, AnExceptionStopsTheStageAndReachesTheCaller) {
  Pool pool(4);
  std::atomic<int> gaveUp{0};
  EXPECT_THROW(pool.forEachMorselInOrder(200,
                                         [&](int64_t m, int32_t, Turns& turns) {
                                           if (m == 3) throw std::runtime_error("morsel 3");
                                           if (!turns.waitFor(m)) ++gaveUp;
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

TEST(Pool, MorselSizeIsTheStagesUnlessATestSetsIt) {
  EXPECT_EQ(Pool(2).morselSize(4096), 4096);
  EXPECT_EQ(Pool(2, 3).morselSize(4096), 3);
}

}  // namespace
}  // namespace natjoin
