#include "relation/join.h"

#include <algorithm>
#include <limits>

#include "relation/globals.h"
#include "relation/join_plan.h"
#include "relation/row_index.h"

namespace natjoin {

namespace {

constexpr uint64_t kMaxRows = std::numeric_limits<int32_t>::max();

uint64_t saturatingMul(uint64_t a, uint64_t b) {
  if (a != 0 && b > std::numeric_limits<uint64_t>::max() / a)
    return std::numeric_limits<uint64_t>::max();
  return a * b;
}

uint64_t saturatingAdd(uint64_t a, uint64_t b) {
  return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max()
                                                      : a + b;
}

// The state of the depth-first walk over the relations.
struct Walk {
  const std::vector<Tabla>& relations;
  const JoinPlan& plan;
  std::vector<RowIndex> indexes;
  std::vector<int32_t> chosenRow;     // row chosen at each level
  std::vector<Cells> chosenCells;     // its cells
  std::vector<uint64_t> prefixBytes;  // result bytes of the rows chosen before each level
  Cells key, scratch;
};

bool keepsAllColumns(const Walk& w, std::size_t level) {
  return w.plan.relations[level].keptCols.size() ==
         static_cast<std::size_t>(w.relations[level].colNumber);
}

// The bytes that a row adds to a result row: its kept cells, each with a comma.
uint64_t keptBytes(const Walk& w, std::size_t level, int32_t row, const Cells& cells) {
  if (keepsAllColumns(w, level)) return rowAt(w.relations[level], row).size();
  uint64_t bytes = 0;
  for (int32_t c : w.plan.relations[level].keptCols)
    bytes += cells[static_cast<std::size_t>(c)].size() + 1;
  return bytes;
}

void appendKept(const Walk& w, std::size_t level, int32_t row, const Cells& cells,
                std::string& out) {
  if (keepsAllColumns(w, level)) {
    out.append(rowAt(w.relations[level], row));
    return;
  }
  for (int32_t c : w.plan.relations[level].keptCols) {
    out.append(cells[static_cast<std::size_t>(c)]);
    out.push_back(',');
  }
}

void choose(Walk& w, std::size_t level, int32_t row) {
  w.chosenRow[level] = row;
  splitInto(rowAt(w.relations[level], row), w.chosenCells[level]);
  w.prefixBytes[level + 1] = w.prefixBytes[level] + keptBytes(w, level, row, w.chosenCells[level]);
}

// The rows of `level` that agree with the rows chosen before it.
RowSpan candidates(Walk& w, std::size_t level) {
  w.key.clear();
  for (const CellRef& source : w.plan.relations[level].keySources) {
    w.key.push_back(w.chosenCells[static_cast<std::size_t>(source.level)]
                                 [static_cast<std::size_t>(source.column)]);
  }
  return findRows(w.indexes[level], w.key, w.scratch);
}

// Walks every partial row over all relations but the last, in product order,
// and hands `onLast` the rows of the last relation that complete it. Stops
// early when `onLast` returns false.
template <typename OnLast>
bool walk(Walk& w, OnLast onLast) {
  const std::size_t last = w.relations.size() - 1;
  if (last == 0) return onLast(groupRows(w.indexes[0], 0));
  std::vector<RowSpan> spans(last);
  spans[0] = groupRows(w.indexes[0], 0);
  std::size_t level = 0;
  for (;;) {
    RowSpan& span = spans[level];
    if (span.begin == span.end) {
      if (level == 0) return true;
      --level;
      continue;
    }
    choose(w, level, *span.begin++);
    const RowSpan next = candidates(w, level + 1);
    if (level + 1 < last)
      spans[++level] = next;
    else if (!onLast(next))
      return false;
  }
}

struct Size {
  uint64_t rows = 0;
  uint64_t bytes = 0;  // text and row ends of the result matrix
};

uint64_t rowBytes(uint64_t rows) {
  return saturatingMul(rows, sizeof(std::size_t));
}

// A bound on the result's size from the largest group and row of each relation.
Size boundSize(Walk& w) {
  Size bound{1, 0};
  uint64_t widest = 0;
  for (std::size_t level = 0; level < w.relations.size(); ++level) {
    const RowIndex& index = w.indexes[level];
    uint64_t largestGroup = 0;
    for (std::size_t g = 0; g < groupCount(index); ++g)
      largestGroup = std::max<uint64_t>(largestGroup, groupRows(index, g).size());
    uint64_t widestRow = 0;
    Cells cells;
    for (int32_t row : index.rows) {
      splitInto(rowAt(w.relations[level], row), cells);
      widestRow = std::max(widestRow, keptBytes(w, level, row, cells));
    }
    bound.rows = saturatingMul(bound.rows, largestGroup);
    widest = saturatingAdd(widest, widestRow);
  }
  bound.bytes = saturatingAdd(saturatingMul(bound.rows, widest), rowBytes(bound.rows));
  return bound;
}

// The exact size of the result, counted without building it; stops as soon
// as it exceeds `limit`.
Size countSize(Walk& w, const Size& limit) {
  const std::size_t last = w.relations.size() - 1;
  const RowIndex& lastIndex = w.indexes[last];
  std::vector<uint64_t> bytesBefore(lastIndex.rows.size() + 1, 0);  // kept bytes of rows[0, i)
  Cells cells;
  for (std::size_t i = 0; i < lastIndex.rows.size(); ++i) {
    splitInto(rowAt(w.relations[last], lastIndex.rows[i]), cells);
    bytesBefore[i + 1] = bytesBefore[i] + keptBytes(w, last, lastIndex.rows[i], cells);
  }
  Size size;
  walk(w, [&](RowSpan span) {
    const std::size_t from = static_cast<std::size_t>(span.begin - lastIndex.rows.data());
    size.rows += span.size();
    size.bytes +=
        w.prefixBytes[last] * span.size() + bytesBefore[from + span.size()] - bytesBefore[from];
    return size.rows <= limit.rows && size.bytes + rowBytes(size.rows) <= limit.bytes;
  });
  size.bytes += rowBytes(size.rows);
  return size;
}

Matrix buildRows(Walk& w, const Size& expected) {
  const std::size_t last = w.relations.size() - 1;
  Matrix m;
  m.text.reserve(expected.bytes - rowBytes(expected.rows));
  m.rowEnd.reserve(expected.rows);
  std::string prefix;
  Cells cells;
  walk(w, [&](RowSpan span) {
    prefix.clear();
    for (std::size_t level = 0; level < last; ++level)
      appendKept(w, level, w.chosenRow[level], w.chosenCells[level], prefix);
    for (const int32_t* row = span.begin; row != span.end; ++row) {
      if (!keepsAllColumns(w, last)) splitInto(rowAt(w.relations[last], *row), cells);
      m.text.append(prefix);
      appendKept(w, last, *row, cells, m.text);
      m.rowEnd.push_back(m.text.size());
    }
    return true;
  });
  return m;
}

}  // namespace

JoinOutcome indexJoin(const std::vector<Tabla>& relations, std::size_t byteBudget) {
  JoinOutcome outcome;
  if (relations.empty()) return outcome;
  const JoinPlan plan = planJoin(relations);
  const std::size_t n = relations.size();
  Walk w{relations,
         plan,
         {},
         std::vector<int32_t>(n),
         std::vector<Cells>(n),
         std::vector<uint64_t>(n + 1, 0),
         {},
         {}};
  for (std::size_t i = 0; i < n; ++i)
    w.indexes.push_back(buildIndex(relations[i], plan.relations[i]));

  const Size limit{kMaxRows, byteBudget};
  Size size = boundSize(w);
  if (size.rows > limit.rows || size.bytes > limit.bytes) {
    size = countSize(w, limit);
    if (size.rows > limit.rows) return {JoinStatus::tooManyRows, Tabla()};
    if (size.bytes > limit.bytes) return {JoinStatus::tooLarge, Tabla()};
  } else {
    size = Size{};  // the bound holds; let the storage grow as it fills
  }
  Matrix m = buildRows(w, size);
  Tabla& t = outcome.relation;
  t.name = "result";
  t.colNumber = static_cast<int32_t>(plan.columns.size());
  t.rowNumber = static_cast<int32_t>(m.rowEnd.size());
  t.columns = std::make_shared<const std::vector<ColumnName>>(plan.columns);
  t.matrix = std::make_shared<const Matrix>(std::move(m));
  return outcome;
}

JoinStatus execJoin(std::size_t byteBudget) {
  if (relNumber <= 0) return JoinStatus::ok;
  JoinOutcome outcome = indexJoin(tablak, byteBudget);
  if (outcome.status == JoinStatus::ok) result = std::move(outcome.relation);
  return outcome.status;
}

}  // namespace natjoin
