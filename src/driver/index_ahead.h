// Builds the indexes of large relations on a second thread while the reader
// reads the blocks after them, so that the join finds them ready (see
// relation/early_index.h). Relations read while a build runs wait in a
// queue, so the reader never waits; once the input is read, the calling
// thread builds what still waits while the worker finishes its build. Only
// where it pays: for relations of many rows after the first, on join lines
// of modest length, and not under an address-space limit, where two builds
// at once would raise the peak that the limit is measured against.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "relation/early_index.h"

namespace natjoin {

struct IndexAhead {
  IndexAhead() = default;
  IndexAhead(const IndexAhead&) = delete;
  IndexAhead& operator=(const IndexAhead&) = delete;
  ~IndexAhead();  // waits for the build in progress

  std::thread worker;            // runs while the queue holds indexes to build
  std::mutex mutex;              // guards the fields below
  std::deque<EarlyIndex> queue;  // planned, not started
  std::vector<EarlyIndex> built;
  bool working = false;  // whether the worker takes more from the queue
};

// Plans the index of relations[k], just read, when it pays, and has it
// built; drops what was planned or built for an earlier block of relations[k].
// A build that cannot start or fails is dropped: the join then builds the
// index itself.
void indexAhead(IndexAhead& ahead, const std::vector<Tabla>& relations, std::size_t k);

// Whether the worker is building: the second processor is taken.
bool buildsAhead(IndexAhead& ahead);

// Builds on the calling thread what still waits, waits for the worker, and
// hands over every index built.
std::vector<EarlyIndex> takeIndexesAhead(IndexAhead& ahead);

}  // namespace natjoin
