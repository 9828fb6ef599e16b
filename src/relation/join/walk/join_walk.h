// The walk over the relations in the plan's order that yields the join's
// combinations without forming any product.
//
// A partial row is the starts of the rows chosen at the first steps of the
// walk, one per step, in walk order. The walk hands every partial row over
// all steps but the last, with the rows of the last step's relation that
// complete it, to a callback: in lexicographic order of the walk, which is
// product order when the walk keeps the join line's order.
#pragma once

#include <algorithm>
#include <vector>

#include "relation/join/index/row_index.h"
#include "relation/join/plan/join_plan.h"

namespace natjoin {

// What every walk over one join shares; immutable once built.
struct JoinInput {
  const std::vector<Tabla>& relations;
  const JoinPlan& plan;
  std::vector<RowIndex> indexes;  // one per step; the first step's has no rows
};

// The relation walked at `step`.
inline const Tabla& relationAt(const JoinInput& in, std::size_t step) {
  return in.relations[static_cast<std::size_t>(in.plan.steps.relation[step])];
}

// The columns of one earlier row that make up a step's key: the next
// `count` of the step's key columns in Walk::partCols.
struct KeyPart {
  int32_t step;
  int32_t count;
};

// The scratch space of one walk.
struct Walk {
  explicit Walk(const JoinInput& input);

  const JoinInput& in;
  // The columns of each step's key parts, in order; a step's begin where
  // its key sources begin in the plan.
  std::vector<int32_t> partCols;
  Ragged<KeyPart> keyParts;  // of each step's key, in order
  // Per step of a batched walk (none for a depth-first one):
  std::vector<std::vector<RowStart>> frontier;  // partial rows handed to each step
  std::vector<std::vector<RowSpan>> spans;      // their rows at that step
  std::vector<LookupScratch> lookups;           // backing those spans
  std::vector<Cells> keys;                      // their keys for that step
  std::vector<std::size_t> heads;               // headBytes of the step's relation
  Cells scratch;
};

// Appends the cells that the rows of `step` must match: the partial row's
// cells of the definitions that `step` shares with earlier steps.
void appendKey(Walk& w, std::size_t step, const RowStart* partial, Cells& keys);

// The keys of a batch of partial rows of `step` starts each.
void batchKeys(Walk& w, std::size_t step, const std::vector<RowStart>& partials, Cells& keys);

// Fills `batch` with the starts of the next usable rows of the first step's
// relation, at most `most` of them, from row `from` on and before row `to`.
// Returns the row after the last one examined.
int32_t nextFirstRows(const Walk& w, int32_t from, int32_t to, std::size_t most,
                      std::vector<RowStart>& batch);

// Starts loading the text of the rows that the callback is about to read.
// `head` is headBytes(t), which the walk keeps per step.
void prefetchRows(const Tabla& t, const std::vector<RowSpan>& spans, std::size_t head);

namespace walk_detail {

// Partial rows looked up together: enough misses to keep the memory busy,
// few enough that a batch's slots and rows (three cache lines a lookup,
// 12 KiB) stay in the first-level cache until the batch reads them; 512
// spilled them (doc/engine.md).
constexpr std::size_t kBatch = 64;
#if defined(NATJOIN_NO_BATCHED_WALK)
constexpr std::size_t kMaxBatchedSteps = 1;  // every walk goes one row at a time
#else
constexpr std::size_t kMaxBatchedSteps = 32;  // longer walks go one row at a time
#endif

// Extends `partials` (each `step` starts) by the agreeing rows of the
// relation at `step`, in order, batch by batch, down to the last step,
// whose rows go to `onLast` with their partial row. False when `onLast`
// asked to stop.
template <typename OnLast>
bool expand(Walk& w, std::size_t step, const std::vector<RowStart>& partials, OnLast& onLast) {
  std::vector<RowSpan>& spans = w.spans[step];
  spans.resize(partials.size() / step);
  batchKeys(w, step, partials, w.keys[step]);
  const std::size_t width = w.in.plan.steps[step].keySources.size();
  findRowsBatch(w.in.indexes[step], relationAt(w.in, step), w.keys[step], width, spans,
                w.lookups[step]);
  if (step + 1 == w.in.plan.steps.size()) {
    prefetchRows(relationAt(w.in, step), spans, w.heads[step]);
    for (std::size_t i = 0; i < spans.size(); ++i) {
      if (!onLast(&partials[i * step], spans[i])) return false;
    }
    return true;
  }
  std::vector<RowStart>& next = w.frontier[step + 1];
  next.clear();
  for (std::size_t i = 0; i < spans.size(); ++i) {
    for (const RowStart* row = spans[i].begin; row != spans[i].end; ++row) {
      next.insert(next.end(), &partials[i * step], &partials[i * step] + step);
      next.push_back(*row);
      if (next.size() < kBatch * (step + 1)) continue;
      if (!expand(w, step + 1, next, onLast)) return false;
      next.clear();
    }
  }
  return next.empty() || expand(w, step + 1, next, onLast);
}

// The same walk one partial row at a time, with no recursion and memory
// proportional to the number of steps, for very long join lines.
template <typename OnLast>
bool walkDepthFirst(Walk& w, RowSpan first, OnLast& onLast) {
  const std::size_t last = w.in.plan.steps.size() - 1;
  std::vector<RowStart> chosen(last), single(last + 1);
  std::vector<RowSpan> spans(last);
  spans[0] = first;
  Cells key;
  std::size_t step = 0;
  for (;;) {
    RowSpan& span = spans[step];
    if (span.begin == span.end) {
      if (step == 0) return true;
      --step;
      continue;
    }
    chosen[step] = *span.begin++;
    key.clear();
    appendKey(w, step + 1, chosen.data(), key);
    const RowSpan next =
        findRows(w.in.indexes[step + 1], relationAt(w.in, step + 1), key.data(), single[step + 1]);
    if (step + 1 < last)
      spans[++step] = next;
    else if (!onLast(chosen.data(), next))
      return false;
  }
}

}  // namespace walk_detail

// Hands `onLast(partial, rows)` every partial row, in the walk's order,
// with the rows of the last step's relation that complete it; with a single
// step, the partial row is empty and the rows come in batches. Only the
// first step's rows from `from` on and before `to` (-1: all) are walked.
// Stops early when `onLast` returns false; returns false then.
template <typename OnLast>
bool walk(Walk& w, OnLast& onLast, int32_t from = 0, int32_t to = -1) {
  using namespace walk_detail;
  const std::size_t steps = w.in.plan.steps.size();
  const int32_t rows = to < 0 ? relationAt(w.in, 0).rowNumber : to;
  std::vector<RowStart> batch;
  const RowStart noPartial[1] = {0};  // a partial row of no steps
  while (from < rows) {
    from = nextFirstRows(w, from, rows, kBatch, batch);
    const RowSpan first{batch.data(), batch.data() + batch.size()};
    if (first.size() == 0) continue;
    const bool goOn = steps == 1                  ? onLast(noPartial, first)
                      : steps <= kMaxBatchedSteps ? expand(w, 1, batch, onLast)
                                                  : walkDepthFirst(w, first, onLast);
    if (!goOn) return false;
  }
  return true;
}

}  // namespace natjoin
