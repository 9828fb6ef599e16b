// One line on standard error that tells how a long run goes: the stage, and
// how far it has come (the bytes read of the input's size, the rows
// written). A new stage shows at once; within a stage the line is
// updated as its callers report. It shows only
// when standard error is a terminal and the run has taken more than a
// second, updates itself in place a few times a second, and is cleared
// before anything else is printed. In pipes and files it never shows.
// A front end without a terminal (the browser page) can take the line's
// text instead, at the same moments but from the run's start: a page shows
// nothing else while it waits.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace natjoin {

// The stages a run goes through, in order.
enum class Stage {
  reading,   // the input, block by block
  indexing,  // the relations, once read: the join's indexes and size check
  writing,   // the result's rows
};

// Takes the line's text in place of the terminal.
using ProgressListener = void (*)(const char* text);

struct Progress {
  bool enabled = false;  // standard error is a terminal, or a listener is set
  Stage stage = Stage::reading;
  std::chrono::steady_clock::time_point start, due;
  std::chrono::steady_clock::time_point shownFrom;  // a new stage shows at once from here
  uint64_t inputSize = 0;
  std::size_t shownWidth = 0;  // characters of the line now shown
};

// A progress line for reading an input of `inputSize` bytes.
Progress startProgress(uint64_t inputSize);

// From now on the progress of each run goes to `listener`, not to standard
// error; nullptr restores the terminal.
void listenToProgress(ProgressListener listener);

// How often, in lines or rows, callers look at the clock.
constexpr uint64_t kProgressEvery = uint64_t{1} << 16;

// The line's text; `done` is the bytes read while reading, the rows written
// while writing.
//   progressText(Stage::reading, 5 << 20, 10 << 20) == "natjoin: reading 5 of 10 MB"
//   progressText(Stage::indexing, 0, 0) == "natjoin: indexing the relations"
//   progressText(Stage::writing, 42, 0) == "natjoin: writing the result, 42 rows"
std::string progressText(Stage stage, uint64_t done, uint64_t inputSize);

// Shows the line when it is due, or at once for a new stage (once the run
// is a second old).
void showProgress(Progress& p, Stage stage, uint64_t done);

// Removes the line, if shown.
void clearProgress(Progress& p);

}  // namespace natjoin
