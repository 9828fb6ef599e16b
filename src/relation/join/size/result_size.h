// How many rows the join's result will hold, found before any is written.
//
// A bound comes first: each step's largest group at once. Only when the
// bound passes the limit are the rows counted: by shared frontiers
// (shared_counts.h) where that takes little work, else by a walk; either
// stops as soon as the count passes the limit.
#pragma once

#include <cstdint>
#include "text/count_limit.h"

#include "relation/join/walk/join_walk.h"

namespace natjoin {

// The most rows a result may hold: its row count is an int32_t.
constexpr uint64_t kMaxResultRows = kMaxCount;

struct ResultSize {
  bool fits = true;           // at most kMaxResultRows rows
  uint64_t largestGroup = 0;  // most rows that share the rows of the plan's shared prefix
};

// The product of each step's largest group: no result holds more rows.
uint64_t boundRows(const JoinInput& in);

// Whether the result fits. For a walk out of product order the rows are
// counted in any case, group by group, so that the largest group is known
// before rows are reordered; otherwise largestGroup is 0.
ResultSize sizeResult(const JoinInput& in);

// The rows of the result, counted without making any row; once the count
// passes kMaxResultRows it stops and returns more than kMaxResultRows.
uint64_t countRows(const JoinInput& in);

}  // namespace natjoin
