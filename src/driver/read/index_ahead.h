// Builds the indexes of large relations on a second thread while the reader
// reads the blocks after them, so that the join finds them ready (see
// relation/join/index/early_index.h). A relation's index waits in a queue
// until the next block's header is read: the worker builds only beside
// reading, and relations read while a build runs wait, so the reader never
// waits. Once the input is read, the calling thread builds what still
// waits while the worker finishes its build, so that two threads build
// rather than one while the other idles. Each index is built by one
// thread. Only where a helper thread pays (see driver/helper_threads.h).
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "relation/join/index/early_index.h"

namespace natjoin {

struct IndexAhead {
  IndexAhead() = default;
  IndexAhead(const IndexAhead&) = delete;
  IndexAhead& operator=(const IndexAhead&) = delete;
  ~IndexAhead();  // waits for the build in progress

  std::thread worker;            // runs while the queue holds released indexes to build
  std::mutex mutex;              // guards the fields below
  std::deque<EarlyIndex> queue;  // planned, not started
  std::size_t released = 0;      // of the queue's first indexes, how many the worker may build
  std::vector<EarlyIndex> built;
  bool working = false;  // whether the worker takes more from the queue
};

// Plans the index of relations[k], just read, when it pays, and queues it;
// drops what was planned or built for an earlier block of relations[k].
// A build that cannot start or fails is dropped: the join then builds the
// index itself.
void indexAhead(IndexAhead& ahead, const std::vector<Tabla>& relations, std::size_t k);

// Has the worker build what is queued: another block is about to be read.
void readingOn(IndexAhead& ahead);

// Builds on the calling thread what still waits, waits for the worker, and
// hands over every index built.
std::vector<EarlyIndex> takeIndexesAhead(IndexAhead& ahead);

}  // namespace natjoin
