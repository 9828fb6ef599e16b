#include "relation/join/size/result_size.h"

#include <algorithm>
#include <vector>

#include "relation/join/size/shared_counts.h"

namespace natjoin {

namespace {

// Lookups that a count by shared frontiers may make before the rows are
// counted by the walk: a tenth of a second or so.
constexpr uint64_t kSharedWork = uint64_t{1} << 22;

uint64_t saturatingMul(uint64_t a, uint64_t b) {
  if (a != 0 && b > std::numeric_limits<uint64_t>::max() / a)
    return std::numeric_limits<uint64_t>::max();
  return a * b;
}

// Counts the rows the walk hands out, and those of each group of rows that
// share their first `prefix` steps' rows; stops once the count passes the
// limit.
struct Counter {
  std::size_t prefix;
  std::vector<RowStart> group;  // the current group's rows of the first steps
  uint64_t rows = 0;
  uint64_t inGroup = 0;
  uint64_t largestGroup = 0;

  bool operator()(const RowStart* partial, RowSpan last) {
    if (last.size() == 0) return true;
    if (prefix > 0 && (group.empty() || !std::equal(group.begin(), group.end(), partial))) {
      group.assign(partial, partial + prefix);
      inGroup = 0;
    }
    rows += last.size();
    inGroup += last.size();
    largestGroup = std::max(largestGroup, inGroup);
    return rows <= kMaxResultRows;
  }
};

}  // namespace

uint64_t boundRows(const JoinInput& in) {
  uint64_t rows = 1;
  for (const RowIndex& index : in.indexes)
    rows = saturatingMul(rows, largestGroup(index));
  return rows;
}

ResultSize sizeResult(const JoinInput& in) {
  const bool inOrder = walksInProductOrder(in.plan);
  const bool bounded = boundRows(in) <= kMaxResultRows;
  if (inOrder && bounded) return {true, 0};
  // Whether the result fits, told quickly where the rows share their keys;
  // a walk out of order is counted group by group in any case.
  const SharedCount shared = bounded ? SharedCount{} : countShared(in, kMaxResultRows, kSharedWork);
  if (shared.done && (shared.rows > kMaxResultRows || inOrder))
    return {shared.rows <= kMaxResultRows, 0};
  Counter counter{inOrder ? 0 : in.plan.sharedPrefix, {}};
  Walk w(in);
  walk(w, counter);
  return {counter.rows <= kMaxResultRows, counter.largestGroup};
}

uint64_t countRows(const JoinInput& in) {
  const SharedCount shared = countShared(in, kMaxResultRows, kSharedWork);
  if (shared.done) return shared.rows;
  Counter counter{0, {}};
  Walk w(in);
  walk(w, counter);
  return counter.rows;
}

}  // namespace natjoin
