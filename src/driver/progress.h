// One line on standard error that tells how a long run goes: what is being
// done, the bytes read of the input's size, the rows written. It shows only
// when standard error is a terminal and the run has taken more than a
// second, updates itself in place a few times a second, and is cleared
// before anything else is printed. In pipes and files it never shows.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace natjoin {

struct Progress {
  bool enabled = false;  // standard error is a terminal
  std::chrono::steady_clock::time_point start, due;
  uint64_t inputSize = 0;
  std::size_t shownWidth = 0;  // characters of the line now shown
};

// A progress line for reading an input of `inputSize` bytes.
Progress startProgress(uint64_t inputSize);

// How often, in lines or rows, callers look at the clock.
constexpr uint64_t kProgressEvery = uint64_t{1} << 16;

// The line's text.
//   progressText(5 << 20, 10 << 20, 0) == "natjoin: reading 5 of 10 MB"
//   progressText(10 << 20, 10 << 20, 42) == "natjoin: writing the result, 42 rows"
std::string progressText(uint64_t bytesRead, uint64_t inputSize, uint64_t rows);

// Shows the line when it is due; `rows` is 0 while the input is read.
void showProgress(Progress& p, uint64_t bytesRead, uint64_t rows);

// Removes the line, if shown.
void clearProgress(Progress& p);

}  // namespace natjoin
