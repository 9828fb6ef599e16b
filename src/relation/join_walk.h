// The walk over the relations in join-line order that yields the join's
// combinations in product order without forming the product.
//
// A partial row is the starts of the rows chosen in the relations before
// some level, one per relation, in order. The walk hands every partial row
// over all relations but the last, with the rows of the last relation that
// complete it, to a callback.
#pragma once

#include <algorithm>
#include <vector>

#include "relation/join_plan.h"
#include "relation/row_index.h"

namespace natjoin {

// What every walk over one join shares; immutable once built.
struct JoinInput {
  const std::vector<Tabla>& relations;
  const JoinPlan& plan;
  std::vector<RowIndex> indexes;  // one per relation; the first has no key
};

// The columns of one earlier row that make up a level's key.
struct KeyPart {
  int32_t level;
  std::vector<int32_t> cols;
};

// The scratch space of one walk.
struct Walk {
  explicit Walk(const JoinInput& input);

  const JoinInput& in;
  std::vector<std::vector<KeyPart>> keyParts;   // of each level's key, in order
  std::vector<std::vector<RowStart>> frontier;  // partial rows handed to each level
  std::vector<std::vector<RowSpan>> spans;      // their rows at that level
  std::vector<std::vector<RowStart>> singles;   // the rows of one-row spans
  std::vector<Cells> keys;                      // their keys for that level
  Cells scratch;
};

// Appends the cells that the rows of `level` must match: the partial row's
// cells of the definitions that `level` shares with earlier relations.
void appendKey(Walk& w, std::size_t level, const RowStart* partial, Cells& keys);

// The keys of a batch of partial rows of `level` starts each.
void batchKeys(Walk& w, std::size_t level, const std::vector<RowStart>& partials, Cells& keys);

// Fills `batch` with the starts of the next usable rows of the first
// relation, at most `most` of them, from row `from` on and before row `to`.
// Returns the row after the last one examined.
int32_t nextFirstRows(const Walk& w, int32_t from, int32_t to, std::size_t most,
                      std::vector<RowStart>& batch);

// Starts loading the text of the rows that the callback is about to read.
void prefetchRows(const Tabla& t, const std::vector<RowSpan>& spans);

namespace walk_detail {

constexpr std::size_t kBatch = 512;            // partial rows looked up together
constexpr std::size_t kMaxBatchedLevels = 32;  // longer joins are walked one row at a time

// Extends `partials` (each `level` starts) by the agreeing rows of relation
// `level`, in order, batch by batch, down to the last relation, whose rows
// go to `onLast` with their partial row. False when `onLast` asked to stop.
template <typename OnLast>
bool expand(Walk& w, std::size_t level, const std::vector<RowStart>& partials, OnLast& onLast) {
  std::vector<RowSpan>& spans = w.spans[level];
  spans.resize(partials.size() / level);
  batchKeys(w, level, partials, w.keys[level]);
  const std::size_t width = w.in.plan.relations[level].keySources.size();
  findRowsBatch(w.in.indexes[level], w.keys[level], width, spans, w.singles[level]);
  if (level + 1 == w.in.relations.size()) {
    prefetchRows(w.in.relations[level], spans);
    for (std::size_t i = 0; i < spans.size(); ++i) {
      if (!onLast(&partials[i * level], spans[i])) return false;
    }
    return true;
  }
  std::vector<RowStart>& next = w.frontier[level + 1];
  next.clear();
  for (std::size_t i = 0; i < spans.size(); ++i) {
    for (const RowStart* row = spans[i].begin; row != spans[i].end; ++row) {
      next.insert(next.end(), &partials[i * level], &partials[i * level] + level);
      next.push_back(*row);
      if (next.size() < kBatch * (level + 1)) continue;
      if (!expand(w, level + 1, next, onLast)) return false;
      next.clear();
    }
  }
  return next.empty() || expand(w, level + 1, next, onLast);
}

// The same walk one partial row at a time, with no recursion and memory
// proportional to the number of relations, for very long join lines.
template <typename OnLast>
bool walkDepthFirst(Walk& w, RowSpan first, OnLast& onLast) {
  const std::size_t last = w.in.relations.size() - 1;
  std::vector<RowStart> chosen(last), single(last + 1);
  std::vector<RowSpan> spans(last);
  spans[0] = first;
  Cells key;
  std::size_t level = 0;
  for (;;) {
    RowSpan& span = spans[level];
    if (span.begin == span.end) {
      if (level == 0) return true;
      --level;
      continue;
    }
    chosen[level] = *span.begin++;
    key.clear();
    appendKey(w, level + 1, chosen.data(), key);
    const RowSpan next = findRows(w.in.indexes[level + 1], key.data(), single[level + 1]);
    if (level + 1 < last)
      spans[++level] = next;
    else if (!onLast(chosen.data(), next))
      return false;
  }
}

}  // namespace walk_detail

// Hands `onLast(partial, rows)` every partial row that starts with a usable
// row of the first relation in [from, to), in product order, with the rows
// of the last relation that complete it. Stops early when `onLast` returns
// false; returns false then.
template <typename OnLast>
bool walk(Walk& w, int32_t from, int32_t to, OnLast& onLast) {
  using namespace walk_detail;
  const std::size_t levels = w.in.relations.size();
  std::vector<RowStart> batch;
  const RowStart noPartial[1] = {0};  // a partial row of no relations
  while (from < to) {
    from = nextFirstRows(w, from, to, kBatch, batch);
    const RowSpan first{batch.data(), batch.data() + batch.size()};
    if (first.size() == 0) continue;
    const bool goOn = levels == 1                   ? onLast(noPartial, first)
                      : levels <= kMaxBatchedLevels ? expand(w, 1, batch, onLast)
                                                    : walkDepthFirst(w, first, onLast);
    if (!goOn) return false;
  }
  return true;
}

}  // namespace natjoin
