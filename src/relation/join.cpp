#include "relation/join.h"

#include <algorithm>
#include <limits>

#include "relation/globals.h"
#include "relation/join_plan.h"
#include "relation/row_index.h"

namespace natjoin {

namespace {

constexpr uint64_t kMaxRows = std::numeric_limits<int32_t>::max();
constexpr std::size_t kBatch = 512;            // partial rows looked up together
constexpr std::size_t kMaxBatchedLevels = 32;  // longer joins are walked one row at a time
constexpr uint64_t kMaxReservedRows = uint64_t{1} << 22;

// A partial row is the row positions chosen in the relations before some
// level, one per relation, in order.
struct Walk {
  const std::vector<Tabla>& relations;
  const JoinPlan& plan;
  std::vector<RowIndex> indexes;
  std::vector<std::vector<int32_t>> frontier;  // partial rows handed to each level
  std::vector<std::vector<RowSpan>> spans;     // their rows at that level
  std::vector<Cells> keys;                     // their keys for that level
};

// Appends the cells that the rows of `level` must match: the partial row's
// cells of the definitions that `level` shares with earlier relations. The
// sources come level by level, so each source row is read once.
void appendKey(const Walk& w, std::size_t level, const int32_t* partial, Cells& keys,
               Cells& scratch) {
  const std::vector<CellRef>& sources = w.plan.relations[level].keySources;
  std::vector<int32_t> cols;
  for (std::size_t k = 0; k < sources.size();) {
    const int32_t from = sources[k].level;
    cols.clear();
    for (; k < sources.size() && sources[k].level == from; ++k)
      cols.push_back(sources[k].column);
    appendCellsAt(rowAt(w.relations[static_cast<std::size_t>(from)], partial[from]), cols, keys,
                  scratch);
  }
}

// The keys of a batch of partial rows, after loading their source rows in
// overlapping rounds.
void batchKeys(const Walk& w, std::size_t level, const std::vector<int32_t>& partials,
               Cells& keys) {
  const auto& sources = w.plan.relations[level].keySources;
  keys.clear();
  for (std::size_t p = 0; p < partials.size(); p += level) {
    for (const CellRef& s : sources) {
      const Matrix& m = *w.relations[static_cast<std::size_t>(s.level)].matrix;
      prefetch(
          &m.rowEnd[static_cast<std::size_t>(partials[p + static_cast<std::size_t>(s.level)])]);
    }
  }
  for (std::size_t p = 0; p < partials.size(); p += level) {
    for (const CellRef& s : sources) {
      const Tabla& source = w.relations[static_cast<std::size_t>(s.level)];
      prefetch(rowAt(source, partials[p + static_cast<std::size_t>(s.level)]).data());
    }
  }
  Cells scratch;
  for (std::size_t p = 0; p < partials.size(); p += level)
    appendKey(w, level, &partials[p], keys, scratch);
}

// Extends `partials` (each `level` positions) by the agreeing rows of
// relation `level`, in order, chunk by chunk, down to the last relation,
// whose rows go to `onLast` with their partial row. False when `onLast`
// asked to stop.
template <typename OnLast>
bool expand(Walk& w, std::size_t level, const std::vector<int32_t>& partials, OnLast& onLast) {
  std::vector<RowSpan>& spans = w.spans[level];
  spans.resize(partials.size() / level);
  batchKeys(w, level, partials, w.keys[level]);
  findRowsBatch(w.indexes[level], w.keys[level], w.plan.relations[level].keySources.size(), spans);
  if (level + 1 == w.relations.size()) {
    for (std::size_t i = 0; i < spans.size(); ++i) {
      if (!onLast(&partials[i * level], spans[i])) return false;
    }
    return true;
  }
  std::vector<int32_t>& next = w.frontier[level + 1];
  next.clear();
  for (std::size_t i = 0; i < spans.size(); ++i) {
    for (const int32_t* row = spans[i].begin; row != spans[i].end; ++row) {
      next.insert(next.end(), &partials[i * level], &partials[i * level] + level);
      next.push_back(*row);
      if (next.size() < kBatch * (level + 1)) continue;
      if (!expand(w, level + 1, next, onLast)) return false;
      next.clear();
    }
  }
  return next.empty() || expand(w, level + 1, next, onLast);
}

template <typename OnLast>
bool walkBatched(Walk& w, OnLast onLast) {
  const RowSpan first = groupRows(w.indexes[0], 0);
  std::vector<int32_t> partials;
  for (const int32_t* row = first.begin; row != first.end;) {
    const int32_t* end =
        row + std::min<std::size_t>(kBatch, static_cast<std::size_t>(first.end - row));
    partials.assign(row, end);
    row = end;
    if (!expand(w, 1, partials, onLast)) return false;
  }
  return true;
}

// The same walk one partial row at a time, with no recursion and memory
// proportional to the number of relations, for very long join lines.
template <typename OnLast>
bool walkDepthFirst(Walk& w, OnLast onLast) {
  const std::size_t last = w.relations.size() - 1;
  std::vector<int32_t> chosen(last);
  std::vector<RowSpan> spans(last);
  spans[0] = groupRows(w.indexes[0], 0);
  Cells key, scratch;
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
    appendKey(w, level + 1, chosen.data(), key, scratch);
    const RowSpan next = findRows(w.indexes[level + 1], key);
    if (level + 1 < last)
      spans[++level] = next;
    else if (!onLast(chosen.data(), next))
      return false;
  }
}

// Hands `onLast(partial, rows)` every partial row over all relations but the
// last, in product order, with the rows of the last relation that complete
// it. Stops early when `onLast` returns false.
template <typename OnLast>
bool walk(Walk& w, OnLast onLast) {
  if (w.relations.size() == 1) {
    const int32_t noPartial[1] = {0};  // a partial row of no relations
    return onLast(noPartial, groupRows(w.indexes[0], 0));
  }
  if (w.relations.size() <= kMaxBatchedLevels) return walkBatched(w, onLast);
  return walkDepthFirst(w, onLast);
}

uint64_t saturatingMul(uint64_t a, uint64_t b) {
  if (a != 0 && b > std::numeric_limits<uint64_t>::max() / a)
    return std::numeric_limits<uint64_t>::max();
  return a * b;
}

// At most this many rows: the product of each relation's largest group.
uint64_t boundRows(const Walk& w) {
  uint64_t bound = 1;
  for (const RowIndex& index : w.indexes) {
    uint64_t largest = 0;
    for (std::size_t g = 0; g < groupCount(index); ++g)
      largest = std::max<uint64_t>(largest, groupRows(index, g).size());
    bound = saturatingMul(bound, largest);
  }
  return bound;
}

// The exact row count, or a count above `limit` once it passes it.
uint64_t countRows(Walk& w, uint64_t limit) {
  uint64_t rows = 0;
  walk(w, [&](const int32_t*, RowSpan last) {
    rows += last.size();
    return rows <= limit;
  });
  return rows;
}

// The result rows; `expectedRows` is how many there are, or at least may be.
BigVector<int32_t> collectRows(Walk& w, uint64_t expectedRows) {
  const std::size_t width = w.relations.size();
  BigVector<int32_t> refs;
  // Pages of the reservation that the rows do not reach are never touched.
  refs.reserve(static_cast<std::size_t>(expectedRows) * width);
  walk(w, [&](const int32_t* partial, RowSpan last) {
    for (const int32_t* row = last.begin; row != last.end; ++row) {
      for (std::size_t i = 0; i + 1 < width; ++i)
        refs.push_back(partial[i]);
      refs.push_back(*row);
    }
    return true;
  });
  return refs;
}

Tabla resultOf(const std::vector<Tabla>& relations, const JoinPlan& plan, BigVector<int32_t> refs) {
  auto joined = std::make_shared<JoinedRows>();
  joined->parts = relations;
  for (const RelationPlan& p : plan.relations)
    joined->keptCols.push_back(p.keptCols);
  joined->refs = std::move(refs);
  Tabla t;
  t.name = "result";
  t.colNumber = static_cast<int32_t>(plan.columns.size());
  t.rowNumber = static_cast<int32_t>(joined->refs.size() / relations.size());
  t.columns = std::make_shared<const std::vector<ColumnName>>(plan.columns);
  t.joined = std::move(joined);
  return t;
}

}  // namespace

JoinOutcome indexJoin(const std::vector<Tabla>& relations, std::size_t byteBudget) {
  if (relations.empty()) return {};
  const JoinPlan plan = planJoin(relations);
  // A relation without rows leaves no combination; nothing to index.
  const auto empty = [](const Tabla& t) { return t.rowNumber == 0; };
  if (std::any_of(relations.begin(), relations.end(), empty))
    return {JoinStatus::ok, resultOf(relations, plan, {})};
  const std::size_t n = relations.size();
  Walk w{relations,
         plan,
         {},
         std::vector<std::vector<int32_t>>(n),
         std::vector<std::vector<RowSpan>>(n),
         std::vector<Cells>(n)};
  for (std::size_t i = 0; i < n; ++i)
    w.indexes.push_back(buildIndex(relations[i], plan.relations[i]));

  // A result row takes one row position per relation.
  const uint64_t bytesPerRow = n * sizeof(int32_t);
  const uint64_t fitting = std::min<uint64_t>(kMaxRows, byteBudget / bytesPerRow);
  const uint64_t bound = boundRows(w);
  // A bound far above the truth would only reserve untouched memory, but
  // it still counts against address-space limits: reserve at most this.
  uint64_t rows = std::min<uint64_t>(bound, kMaxReservedRows);
  if (bound > fitting) {
    rows = countRows(w, kMaxRows);
    if (rows > kMaxRows) return {JoinStatus::tooManyRows, Tabla()};
    if (rows > fitting) return {JoinStatus::tooLarge, Tabla()};
  }
  return {JoinStatus::ok, resultOf(relations, plan, collectRows(w, rows))};
}

JoinStatus execJoin(std::size_t byteBudget) {
  if (relNumber <= 0) return JoinStatus::ok;
  JoinOutcome outcome = indexJoin(tablak, byteBudget);
  if (outcome.status == JoinStatus::ok) result = std::move(outcome.relation);
  return outcome.status;
}

}  // namespace natjoin
