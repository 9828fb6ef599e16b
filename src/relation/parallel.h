// Running independent pieces of work on several threads.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace natjoin {

// How many threads the machine runs at once (at least 1, at most 8).
inline std::size_t workerCount() {
  const unsigned hardware = std::thread::hardware_concurrency();
  return std::clamp<std::size_t>(hardware, 1, 8);
}

// Calls work(i) for every i in [0, count), on at most `threads` threads,
// the calling one included; each i is taken by exactly one call. Returns
// when all calls have; the first exception thrown by a call is thrown again
// here, after the others have finished.
template <typename Work>
void parallelFor(std::size_t count, std::size_t threads, Work work) {
  std::atomic<std::size_t> next{0};
  std::exception_ptr failure;
  std::atomic<bool> failed{false};
  auto run = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < count;) {
      try {
        work(i);
      } catch (...) {
        if (!failed.exchange(true)) failure = std::current_exception();
      }
    }
  };
  std::vector<std::thread> helpers;
  const std::size_t helperCount = std::min(threads, count) - (count > 0 && threads > 0 ? 1 : 0);
  helpers.reserve(helperCount);
  for (std::size_t t = 0; t < helperCount; ++t) {
    try {
      helpers.emplace_back(run);
    } catch (const std::system_error&) {
      break;  // fewer threads do the same work
    }
  }
  run();
  for (std::thread& helper : helpers)
    helper.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace natjoin
