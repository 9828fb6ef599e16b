#include "driver/progress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

std::vector<std::string> heard;
void hear(const char* text) {
  heard.emplace_back(text);
}

// A listener (the browser page's) takes the line's text instead of a
// terminal, from the run's start, a new stage at once and the same stage
// again when due; nothing is left to clear.
TEST(Progress, ListenerTakesTheLinesInsteadOfTheTerminal) {
  heard.clear();
  listenToProgress(hear);
  Progress p = startProgress(10 << 20);
  EXPECT_TRUE(p.enabled);
  showProgress(p, Stage::reading, 1 << 20);
  showProgress(p, Stage::reading, 2 << 20);  // not yet due
  showProgress(p, Stage::indexing, 0);
  clearProgress(p);
  listenToProgress(nullptr);
  EXPECT_EQ(heard, (std::vector<std::string>{"natjoin: reading 1 of 10 MB",
                                             "natjoin: indexing the relations"}));
  EXPECT_EQ(p.shownWidth, 0u);
}

}  // namespace
}  // namespace natjoin
