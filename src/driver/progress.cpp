/*
 * Throttles and draws a run's progress line, keeping its state in the caller's Progress.
 * startProgress fixes whether and from when the line shows, so a listener must be set before it.
 * showProgress then drops calls that come too early, and clearProgress wipes the terminal.
 */
#include "driver/progress.h"

#include <cstdio>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace natjoin {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kQuietStart = std::chrono::seconds(1);
constexpr auto kInterval = std::chrono::milliseconds(200);

bool errorIsTerminal() {
#if defined(_WIN32)
  return _isatty(_fileno(stderr)) != 0;
#else
  return isatty(STDERR_FILENO) != 0;
#endif
}

ProgressListener listener = nullptr;

void put(const std::string& text) {
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace

void listenToProgress(ProgressListener l) {
  listener = l;
}

Progress startProgress(uint64_t inputSize) {
  Progress p;
  p.enabled = listener != nullptr || errorIsTerminal();
  p.start = Clock::now();
  p.shownFrom = listener != nullptr ? p.start : p.start + kQuietStart;
  p.due = p.shownFrom;
  p.inputSize = inputSize;
  return p;
}

std::string progressText(Stage stage, uint64_t done, uint64_t inputSize) {
  constexpr uint64_t kMB = uint64_t{1} << 20;
  switch (stage) {
    case Stage::reading:
      return "natjoin: reading " + std::to_string(done / kMB) + " of " +
             std::to_string(inputSize / kMB) + " MB";
    case Stage::indexing:
      return "natjoin: indexing the relations";
    case Stage::writing:
      return "natjoin: writing the result, " + std::to_string(done) +
             (done == 1 ? " row" : " rows");
  }
  return {};
}

void showProgress(Progress& p, Stage stage, uint64_t done) {
  if (!p.enabled) return;
  const Clock::time_point now = Clock::now();
  const bool newStage = stage != p.stage;
  p.stage = stage;
  // A new stage skips the interval but not the quiet start: with reading drawn at 1.0 s and due at
  // 1.2 s, indexing shows at 1.1 s.
  if (now < p.due && !(newStage && now >= p.shownFrom)) return;
  p.due = now + kInterval;
  std::string text = progressText(stage, done, p.inputSize);
  // shownWidth stays 0 here, so clearProgress prints nothing for a listener.
  if (listener != nullptr) return listener(text.c_str());
  const std::size_t width = text.size();
  // Blanks cover the tail of a longer old line: 33 characters after 40 get 7.
  if (width < p.shownWidth) text.append(p.shownWidth - width, ' ');
  put("\r" + text);
  p.shownWidth = width;
}

void clearProgress(Progress& p) {
  if (p.shownWidth == 0) return;
  // The last return puts the cursor back at the line's start for later output.
  put("\r" + std::string(p.shownWidth, ' ') + "\r");
  p.shownWidth = 0;
}

}  // namespace natjoin
