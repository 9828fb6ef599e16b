#include "relation/join/walk/join_walk.h"

#include "relation/join/prefetch.h"

namespace natjoin {

namespace {

// Appends the parts of the key of `plan` to `w`. The key's sources come step
// by step, so each source row is read once.
void addKeyParts(Walk& w, const StepPlan& plan) {
  const std::size_t first = w.keyParts.items.size();
  for (const CellRef& source : plan.keySources) {
    w.partCols.push_back(source.column);
    if (w.keyParts.items.size() > first && w.keyParts.items.back().step == source.step)
      ++w.keyParts.items.back().count;
    else
      w.keyParts.push({source.step, 1});
  }
  w.keyParts.endList();
}

// Where the key of one step comes from: its parts, and the columns they
// take, part after part.
struct StepKey {
  Slice<KeyPart> parts;
  const int32_t* cols;
};

StepKey stepKey(const Walk& w, std::size_t step) {
  return {w.keyParts[step], w.partCols.data() + w.in.plan.steps.keySources.start[step]};
}

void appendKeyOf(Walk& w, const StepKey& key, const RowStart* partial, Cells& keys) {
  const int32_t* cols = key.cols;
  for (const KeyPart& part : key.parts) {
    const Tabla& source = relationAt(w.in, static_cast<std::size_t>(part.step));
    appendCellsAt(rowFrom(source, partial[part.step]), {cols, cols + part.count}, keys, w.scratch);
    cols += part.count;
  }
}

}  // namespace

Walk::Walk(const JoinInput& input) : in(input) {
  // Only a batched walk keeps buffers per step; a longer one goes depth-first.
  const std::size_t steps = input.plan.steps.size();
  const std::size_t buffered = steps <= walk_detail::kMaxBatchedSteps ? steps : 0;
  frontier.resize(buffered);
  spans.resize(buffered);
  lookups.resize(buffered);
  keys.resize(buffered);
  // Reserved in full: a long join line would otherwise leave lists up to
  // twice their size.
  partCols.reserve(input.plan.steps.keySources.items.size());
  keyParts.items.reserve(input.plan.steps.keySources.items.size());
  keyParts.reserveLists(steps);
  for (std::size_t s = 0; s < steps; ++s)
    addKeyParts(*this, input.plan.steps[s]);
  for (std::size_t s = 0; s < buffered; ++s)
    heads.push_back(headBytes(relationAt(input, s)));
}

void appendKey(Walk& w, std::size_t step, const RowStart* partial, Cells& keys) {
  appendKeyOf(w, stepKey(w, step), partial, keys);
}

void batchKeys(Walk& w, std::size_t step, const std::vector<RowStart>& partials, Cells& keys) {
  keys.clear();
  const StepKey key = stepKey(w, step);
  // One load per source row, however many of its columns the key takes.
  for (std::size_t p = 0; p < partials.size(); p += step) {
    for (const KeyPart& part : key.parts) {
      const auto source = static_cast<std::size_t>(part.step);
      prefetchHead(rowFrom(relationAt(w.in, source), partials[p + source]), w.heads[source]);
    }
  }
  for (std::size_t p = 0; p < partials.size(); p += step)
    appendKeyOf(w, key, &partials[p], keys);
}

int32_t nextFirstRows(const Walk& w, int32_t from, int32_t to, std::size_t most,
                      std::vector<RowStart>& batch) {
  const Tabla& first = relationAt(w.in, 0);
  const StepPlan plan = w.in.plan.steps[0];
  batch.clear();
  Cells cells;
  RowCursor row(first, from);
  for (; row.number() < to && batch.size() < most; row.next()) {
    if (selfPairsAgree(plan, row.row(), cells)) batch.push_back(row.name());
  }
  return row.number();
}

void prefetchRows(const Tabla& t, const std::vector<RowSpan>& spans, std::size_t head) {
  constexpr std::size_t kAtMost = 16;  // rows per span: later ones load while the first are read
  for (const RowSpan& span : spans) {
    // A one-row span's row was read when the lookup confirmed it.
    if (span.size() < 2) continue;
    const RowStart* end = span.begin + std::min(span.size(), kAtMost);
    for (const RowStart* row = span.begin; row != end; ++row)
      prefetchHead(rowFrom(t, *row), head);
  }
}

}  // namespace natjoin
