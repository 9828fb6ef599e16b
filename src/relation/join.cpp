#include "relation/join.h"

#include <algorithm>
#include <limits>

#include "relation/globals.h"
#include "relation/join_plan.h"
#include "relation/join_walk.h"
#include "relation/parallel.h"

namespace natjoin {

namespace {

constexpr uint64_t kMaxRows = std::numeric_limits<int32_t>::max();
// First-relation rows worth a thread of their own: pieces pay for being
// joined by a copy, which for short walks costs more than they save.
constexpr std::size_t kMinRowsPerPiece = 16384;
constexpr uint64_t kRowEndBytes = sizeof(std::size_t);
constexpr uint64_t kMaxReservedBytes = uint64_t{1} << 30;

uint64_t saturatingMul(uint64_t a, uint64_t b) {
  if (a != 0 && b > std::numeric_limits<uint64_t>::max() / a)
    return std::numeric_limits<uint64_t>::max();
  return a * b;
}

// The number of bytes of the first `cols` cells of `row`, commas included.
std::size_t lengthOfCells(std::string_view row, int32_t cols) {
  const char* p = row.data();
  for (int32_t c = 0; c < cols; ++c)
    p = std::find(p, row.data() + row.size(), ',') + 1;
  return static_cast<std::size_t>(p - row.data());
}

// Calls emit(cell) for the cells of `row` at the increasing positions `kept`.
template <typename Emit>
void forKeptCells(std::string_view row, const std::vector<int32_t>& kept, Emit emit) {
  int32_t c = 0;
  for (int32_t want : kept) {
    for (; c < want; ++c)
      popCell(row);
    emit(popCell(row));
    ++c;
  }
}

// Appends the kept cells of the row that starts at `start` in relation
// `level`, each followed by a comma.
void appendKept(BigString& out, const JoinInput& in, std::size_t level, RowStart start) {
  const Tabla& t = in.relations[level];
  const std::vector<int32_t>& kept = in.plan.relations[level].keptCols;
  const std::string_view row = rowFrom(t, start);
  if (kept.size() == static_cast<std::size_t>(t.colNumber)) {
    out.append(row.data(), lengthOfCells(row, t.colNumber));
    return;
  }
  forKeptCells(row, kept, [&](std::string_view cell) {
    out.append(cell);
    out.push_back(',');
  });
}

// The bytes that appendKept would append.
std::size_t keptLength(const JoinInput& in, std::size_t level, RowStart start) {
  std::size_t length = 0;
  forKeptCells(rowFrom(in.relations[level], start), in.plan.relations[level].keptCols,
               [&](std::string_view cell) { length += cell.size() + 1; });
  return length;
}

// Builds result rows into a matrix: the partial row's kept cells once, then
// for each completing row those and its own.
struct Collector {
  const JoinInput& in;
  Matrix out;
  BigString prefix;

  bool operator()(const RowStart* partial, RowSpan last) {
    if (last.size() == 0) return true;
    const std::size_t lastLevel = in.relations.size() - 1;
    prefix.clear();
    for (std::size_t level = 0; level < lastLevel; ++level)
      appendKept(prefix, in, level, partial[level]);
    for (const RowStart* row = last.begin; row != last.end; ++row) {
      out.text.append(prefix);
      appendKept(out.text, in, lastLevel, *row);
      out.rowEnd.push_back(out.text.size());
    }
    return true;
  }
};

// Counts the result's rows and the bytes of its matrix, and stops once
// either passes its limit. Spans of several rows lie in the last index's
// rows, whose kept bytes are summed beforehand, so that counting costs one
// step per partial row, not per result row.
struct Counter {
  Counter(const JoinInput& input, uint64_t byteLimit) : in(input), limit(byteLimit) {
    const RowIndex& last = in.indexes.back();
    before.reserve(last.rows.size() + 1);
    before.push_back(0);
    for (RowStart row : last.rows)
      before.push_back(before.back() + keptLength(in, in.relations.size() - 1, row));
  }

  bool operator()(const RowStart* partial, RowSpan last) {
    if (last.size() == 0) return true;
    const std::size_t lastLevel = in.relations.size() - 1;
    uint64_t partialBytes = kRowEndBytes;
    for (std::size_t level = 0; level < lastLevel; ++level)
      partialBytes += keptLength(in, level, partial[level]);
    rows += last.size();
    bytes += last.size() * partialBytes + spanBytes(last);
    return rows <= kMaxRows && bytes <= limit;
  }

  // The first relation has no stored rows: its spans are walked in place.
  uint64_t spanBytes(RowSpan span) const {
    const std::size_t lastLevel = in.relations.size() - 1;
    if (span.size() == 1 || lastLevel == 0) {
      uint64_t bytes = 0;
      for (const RowStart* row = span.begin; row != span.end; ++row)
        bytes += keptLength(in, lastLevel, *row);
      return bytes;
    }
    const RowStart* base = in.indexes.back().rows.data();
    return before[static_cast<std::size_t>(span.end - base)] -
           before[static_cast<std::size_t>(span.begin - base)];
  }

  const JoinInput& in;
  const uint64_t limit;
  std::vector<uint64_t> before;  // kept bytes of the last index's rows before each
  uint64_t rows = 0;
  uint64_t bytes = 0;
};

struct Size {
  uint64_t rows = 0;
  uint64_t bytes = 0;  // of the result's matrix
};

// At most this many rows and bytes: each relation's largest group, and its
// longest row, at once.
Size boundSize(const JoinInput& in) {
  uint64_t rows = 1, rowBytes = kRowEndBytes;
  for (const RowIndex& index : in.indexes) {
    rows = saturatingMul(rows, largestGroup(index));
    rowBytes += index.longestRow;
  }
  return {rows, saturatingMul(rows, rowBytes)};
}

// The exact size, or a size beyond a limit once it passes one.
Size countSize(const JoinInput& in, uint64_t byteLimit) {
  Counter counter(in, byteLimit);
  Walk w(in);
  walk(w, 0, in.relations[0].rowNumber, counter);
  return {counter.rows, counter.bytes};
}

uint64_t indexBytes(const RowIndex& index) {
  return index.rows.capacity() * sizeof(RowStart) + index.groupStart.capacity() * sizeof(uint32_t) +
         index.slots.capacity() * sizeof(uint64_t);
}

std::vector<RowIndex> buildIndexes(const std::vector<Tabla>& relations, const JoinPlan& plan,
                                   std::size_t threads) {
  std::vector<RowIndex> indexes(relations.size());
  parallelFor(relations.size(), threads, [&](std::size_t i) {
    indexes[i] = i == 0 ? surveyRows(relations[i], plan.relations[i])
                        : buildIndex(relations[i], plan.relations[i]);
  });
  return indexes;
}

// The result rows, the first relation's rows cut into pieces walked side by
// side. Each piece reserves its share of `expected`, the first one all of it,
// so that the others can join it without its being moved.
std::vector<Matrix> collectPieces(const JoinInput& in, Size expected, std::size_t threads) {
  const std::size_t firstRows = static_cast<std::size_t>(in.relations[0].rowNumber);
  const std::size_t pieces =
      std::clamp<std::size_t>(firstRows / kMinRowsPerPiece, 1, std::max<std::size_t>(threads, 1));
  std::vector<Matrix> out(pieces);
  parallelFor(pieces, threads, [&](std::size_t p) {
    Collector collector{in, {}, {}};
    const std::size_t share = p == 0 ? 1 : pieces;
    collector.out.text.reserve(static_cast<std::size_t>(expected.bytes / share));
    collector.out.rowEnd.reserve(static_cast<std::size_t>(expected.rows / share));
    Walk w(in);
    walk(w, static_cast<int32_t>(firstRows * p / pieces),
         static_cast<int32_t>(firstRows * (p + 1) / pieces), collector);
    out[p] = std::move(collector.out);
  });
  return out;
}

// Appends `from` to `to` in steps, handing back each step's pages of
// `from` once copied, so that the two together never take much more memory
// than one of them. `from` is left with zeros in place of its elements.
template <typename Array, typename Copy>
void drainInto(Array& from, Copy copy) {
  constexpr std::size_t kStep = std::size_t{4} << 20;
  using Element = typename Array::value_type;
  const std::size_t step = kStep / sizeof(Element);
  for (std::size_t at = 0; at < from.size(); at += step) {
    const std::size_t count = std::min(step, from.size() - at);
    copy(from.data() + at, count);
    // Only a mapped array gives pages back; a small one is freed whole soon.
    if (from.capacity() * sizeof(Element) >= BigAllocator<Element>::kMapped)
      releasePages(from.data() + at, count * sizeof(Element));
  }
}

// The pieces one after another in one matrix.
Matrix joinPieces(std::vector<Matrix> pieces) {
  Matrix all = std::move(pieces[0]);
  std::size_t text = all.text.size(), rows = all.rowEnd.size();
  for (std::size_t p = 1; p < pieces.size(); ++p) {
    text += pieces[p].text.size();
    rows += pieces[p].rowEnd.size();
  }
  all.text.reserve(text);
  all.rowEnd.reserve(rows);
  for (std::size_t p = 1; p < pieces.size(); ++p) {
    const std::size_t offset = all.text.size();
    drainInto(pieces[p].text, [&](const char* text, std::size_t n) { all.text.append(text, n); });
    drainInto(pieces[p].rowEnd, [&](const std::size_t* ends, std::size_t n) {
      for (std::size_t i = 0; i < n; ++i)
        all.rowEnd.push_back(offset + ends[i]);
    });
    pieces[p] = Matrix();
  }
  return all;
}

Tabla resultOf(const JoinPlan& plan, Matrix rows) {
  Tabla t;
  t.name = "result";
  t.colNumber = static_cast<int32_t>(plan.columns.size());
  t.rowNumber = static_cast<int32_t>(rows.rowEnd.size());
  t.columns = std::make_shared<const std::vector<ColumnName>>(plan.columns);
  t.matrix = std::make_shared<const Matrix>(std::move(rows));
  return t;
}

// The size to plan for: the bound when it fits, else the exact count.
JoinStatus sizeResult(const JoinInput& in, uint64_t budget, Size& size) {
  size = boundSize(in);
  if (size.rows <= kMaxRows && size.bytes <= budget) {
    // A bound far above the truth only reserves untouched memory, but that
    // still counts against address-space and commit limits: reserve at most
    // half the budget, and a larger result grows as it comes.
    size.bytes = std::min({size.bytes, budget / 2, kMaxReservedBytes});
    size.rows = std::min(size.rows, size.bytes / kRowEndBytes);
    return JoinStatus::ok;
  }
  size = countSize(in, budget);
  if (size.rows > kMaxRows) return JoinStatus::tooManyRows;
  if (size.bytes > budget) return JoinStatus::tooLarge;
  return JoinStatus::ok;
}

}  // namespace

JoinOutcome indexJoin(const std::vector<Tabla>& relations, std::size_t byteBudget,
                      std::size_t threads) {
  if (relations.empty()) return {};
  if (threads == 0) threads = workerCount();
  const JoinPlan plan = planJoin(relations);
  // A relation without rows leaves no combination; nothing to index.
  const auto empty = [](const Tabla& t) { return t.rowNumber == 0; };
  const auto huge = [](const Tabla& t) { return t.matrix && t.matrix->text.size() > kMaxRowStart; };
  if (std::any_of(relations.begin(), relations.end(), huge)) return {JoinStatus::tooLarge, {}};
  Matrix rows;
  if (std::none_of(relations.begin(), relations.end(), empty)) {
    JoinInput in{relations, plan, buildIndexes(relations, plan, threads)};
    uint64_t budget = byteBudget;
    for (const RowIndex& index : in.indexes)
      budget -= std::min(budget, indexBytes(index));
    Size size;
    const JoinStatus status = sizeResult(in, budget, size);
    if (status != JoinStatus::ok) return {status, {}};
    std::vector<Matrix> pieces = collectPieces(in, size, threads);
    in.indexes.clear();
    rows = joinPieces(std::move(pieces));
  }
  return {JoinStatus::ok, resultOf(plan, std::move(rows))};
}

JoinStatus execJoin(std::size_t byteBudget) {
  if (relNumber <= 0) return JoinStatus::ok;
  JoinOutcome outcome = indexJoin(tablak, byteBudget);
  if (outcome.status == JoinStatus::ok) result = std::move(outcome.relation);
  return outcome.status;
}

}  // namespace natjoin
