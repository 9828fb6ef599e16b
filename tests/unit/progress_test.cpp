#include "driver/progress.h"

#include <gtest/gtest.h>

namespace natjoin {
namespace {

// The line names the stage the run is in, and how far it has come.
TEST(Progress, TextNamesEachStage) {
  constexpr uint64_t kMB = uint64_t{1} << 20;
  EXPECT_EQ(progressText(Stage::reading, 5 * kMB, 10 * kMB), "natjoin: reading 5 of 10 MB");
  EXPECT_EQ(progressText(Stage::indexing, 0, 10 * kMB), "natjoin: indexing the relations");
  EXPECT_EQ(progressText(Stage::writing, 42, 10 * kMB), "natjoin: writing the result, 42 rows");
  EXPECT_EQ(progressText(Stage::writing, 1, 10 * kMB), "natjoin: writing the result, 1 row");
}

// Off a terminal nothing is shown, whatever the stage.
TEST(Progress, ShowsNothingOffATerminal) {
  Progress p;  // not enabled, as startProgress leaves it in pipes and files
  showProgress(p, Stage::writing, 7);
  EXPECT_EQ(p.shownWidth, 0u);
}

}  // namespace
}  // namespace natjoin
