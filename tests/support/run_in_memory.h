// A whole run (read, join, write) on an input held in memory, on a given
// pool: what the tool writes to its output file, and its warnings.
#pragma once

#include <string>

#include "relation/parallel/pool.h"

namespace natjoin {

struct RunInMemory {
  std::string output;    // the input copy and the result section, if any
  std::string warnings;  // as standard error shows them, for an input named "in.txt"
  bool read = false;     // whether the input was read
  bool joined = false;   // whether the result section was written
};

// Runs the tool on `input`; results that would hold more than `mostRows`
// rows (by the join's bound) are not written. relNumber and tablak are
// left as the input gave them.
RunInMemory runInMemory(const std::string& input, Pool& pool, uint64_t mostRows);

}  // namespace natjoin
