// Builds the indexes of large relations on a second thread while the reader
// reads the blocks after them, so that the join finds them ready (see
// relation/early_index.h). One index is built at a time, and only where it
// pays: for relations of many rows after the first, on join lines of modest
// length, and not under an address-space limit, where two builds at once
// would raise the peak that the limit is measured against.
#pragma once

#include <cstddef>
#include <memory>
#include <thread>
#include <vector>

#include "relation/early_index.h"

namespace natjoin {

struct IndexAhead {
  IndexAhead() = default;
  IndexAhead(const IndexAhead&) = delete;
  IndexAhead& operator=(const IndexAhead&) = delete;
  ~IndexAhead();  // waits for the build in progress

  std::thread worker;
  std::unique_ptr<EarlyIndex> building;  // what the worker builds
  bool buildFailed = false;              // written by the worker, read after joining it
  std::vector<EarlyIndex> built;
};

// Starts building the index of relations[k], just read, when it pays, after
// waiting for the build in progress. A build that cannot start or fails is
// dropped: the join then builds the index itself.
void indexAhead(IndexAhead& ahead, const std::vector<Tabla>& relations, std::size_t k);

// Waits for the build in progress and hands over every index built.
std::vector<EarlyIndex> takeIndexesAhead(IndexAhead& ahead);

}  // namespace natjoin
