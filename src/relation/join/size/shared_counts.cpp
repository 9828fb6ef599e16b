#include "relation/join/size/shared_counts.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

namespace natjoin {

namespace {

// Bytes of remembered counts at most: beyond them frontiers are counted
// again each time, as the walk would.
constexpr std::size_t kMemoBytes = std::size_t{8} << 20;
constexpr std::size_t kEntryBytes = 64;  // a map entry beside its key's bytes
// The count recurses once per step: longer walks are left to the walk.
constexpr std::size_t kMostSteps = 64;

struct Counting {
  Counting(const JoinInput& input, uint64_t limit, uint64_t work)
      : in(input), w(input), limit(limit), work(work) {}

  const JoinInput& in;
  Walk w;
  uint64_t limit, work;
  std::size_t memoBytes = 0;
  std::vector<std::vector<CellRef>> frontier;                   // per step
  std::vector<std::unordered_map<std::string, uint64_t>> memo;  // per step
  std::vector<Cells> keys;                                      // per step
  std::vector<RowStart> partial;
};

// The cells of steps before `step` that the keys of `step` and after take.
std::vector<CellRef> frontierOf(const JoinPlan& plan, std::size_t step) {
  std::vector<CellRef> cells;
  for (std::size_t t = step; t < plan.steps.size(); ++t) {
    for (const CellRef& ref : plan.steps[t].keySources) {
      const bool seen = std::any_of(cells.begin(), cells.end(), [&](const CellRef& c) {
        return c.step == ref.step && c.column == ref.column;
      });
      if (static_cast<std::size_t>(ref.step) < step && !seen) cells.push_back(ref);
    }
  }
  return cells;
}

// The partial row's frontier cells for `step`, each after its length.
std::string frontierKey(const Counting& c, std::size_t step) {
  std::string key;
  for (const CellRef& ref : c.frontier[step]) {
    const auto at = static_cast<std::size_t>(ref.step);
    const std::string_view cell = cellOf(rowFrom(relationAt(c.in, at), c.partial[at]), ref.column);
    key += std::to_string(cell.size());
    key += ':';
    key += cell;
  }
  return key;
}

uint64_t completions(Counting& c, std::size_t step);

// The rows that complete the partial row's rows of the steps before `step`,
// without the memo; limit + 1 for more than the limit.
uint64_t countFrom(Counting& c, std::size_t step) {
  if (c.work == 0) return 0;
  --c.work;
  Cells& key = c.keys[step];
  key.clear();
  appendKey(c.w, step, c.partial.data(), key);
  RowStart single = 0;
  const RowSpan rows = findRows(c.in.indexes[step], relationAt(c.in, step), key.data(), single);
  if (step + 1 == c.in.plan.steps.size()) return std::min<uint64_t>(rows.size(), c.limit + 1);
  uint64_t total = 0;
  for (const RowStart* row = rows.begin; row != rows.end && total <= c.limit; ++row) {
    c.partial[step] = *row;
    total += completions(c, step + 1);
  }
  return std::min(total, c.limit + 1);
}

uint64_t completions(Counting& c, std::size_t step) {
  std::string key = frontierKey(c, step);
  auto& memo = c.memo[step];
  const auto found = memo.find(key);
  if (found != memo.end()) return found->second;
  const uint64_t total = countFrom(c, step);
  if (c.work > 0 && c.memoBytes + key.size() + kEntryBytes <= kMemoBytes) {
    c.memoBytes += key.size() + kEntryBytes;
    memo.emplace(std::move(key), total);
  }
  return total;
}

}  // namespace

SharedCount countShared(const JoinInput& in, uint64_t limit, uint64_t work) {
  const std::size_t steps = in.plan.steps.size();
  if (steps == 1) return {true, std::min<uint64_t>(in.indexes[0].usableRows, limit + 1)};
  if (steps > kMostSteps) return {};
  Counting c(in, limit, work);
  c.partial.assign(steps, 0);
  c.keys.resize(steps);
  c.memo.resize(steps);
  c.frontier.resize(steps);
  for (std::size_t s = 1; s < steps; ++s)
    c.frontier[s] = frontierOf(in.plan, s);
  uint64_t total = 0;
  std::vector<RowStart> batch;
  const int32_t rows = relationAt(in, 0).rowNumber;
  for (int32_t from = 0; from < rows && total <= limit && c.work > 0;) {
    from = nextFirstRows(c.w, from, rows, 64, batch);
    for (std::size_t i = 0; i < batch.size() && total <= limit; ++i) {
      c.partial[0] = batch[i];
      total += completions(c, 1);
    }
  }
  if (c.work == 0) return {false, 0};
  return {true, std::min(total, limit + 1)};
}

}  // namespace natjoin
