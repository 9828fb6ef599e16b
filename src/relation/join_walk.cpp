#include "relation/join_walk.h"

#include "relation/prefetch.h"

namespace natjoin {

namespace {

// Appends the parts of the key of `plan` to `w`. The key's sources come step
// by step, so each source row is read once.
void addKeyParts(Walk& w, const StepPlan& plan) {
  const std::size_t first = w.keyParts.items.size();
  for (const CellRef& source : plan.keySources) {
    w.partCols.push_back(source.column);  // reserved: views into it stay valid
    const int32_t* col = &w.partCols.back();
    if (w.keyParts.items.size() > first && w.keyParts.items.back().step == source.step)
      w.keyParts.items.back().cols.last = col + 1;
    else
      w.keyParts.push({source.step, {col, col + 1}});
  }
  w.keyParts.endList();
}

}  // namespace

Walk::Walk(const JoinInput& input) : in(input) {
  // Only a batched walk keeps buffers per step; a longer one goes depth-first.
  const std::size_t steps = input.plan.steps.size();
  const std::size_t buffered = steps <= walk_detail::kMaxBatchedSteps ? steps : 0;
  frontier.resize(buffered);
  spans.resize(buffered);
  singles.resize(buffered);
  keys.resize(buffered);
  partCols.reserve(input.plan.steps.keySources.items.size());
  keyParts.reserveLists(steps);
  for (std::size_t s = 0; s < steps; ++s)
    addKeyParts(*this, input.plan.steps[s]);
}

void appendKey(Walk& w, std::size_t step, const RowStart* partial, Cells& keys) {
  for (const KeyPart& part : w.keyParts[step]) {
    const Tabla& source = relationAt(w.in, static_cast<std::size_t>(part.step));
    appendCellsAt(rowFrom(source, partial[part.step]), part.cols, keys, w.scratch);
  }
}

void batchKeys(Walk& w, std::size_t step, const std::vector<RowStart>& partials, Cells& keys) {
  keys.clear();
  // One load per source row, however many of its columns the key takes.
  for (std::size_t p = 0; p < partials.size(); p += step) {
    for (const KeyPart& part : w.keyParts[step]) {
      const Tabla& source = relationAt(w.in, static_cast<std::size_t>(part.step));
      prefetch(rowFrom(source, partials[p + static_cast<std::size_t>(part.step)]).data());
    }
  }
  for (std::size_t p = 0; p < partials.size(); p += step)
    appendKey(w, step, &partials[p], keys);
}

int32_t nextFirstRows(const Walk& w, int32_t from, int32_t to, std::size_t most,
                      std::vector<RowStart>& batch) {
  const Tabla& first = relationAt(w.in, 0);
  const StepPlan plan = w.in.plan.steps[0];
  batch.clear();
  Cells cells;
  for (; from < to && batch.size() < most; ++from) {
    if (plan.selfPairs.empty() || selfPairsAgree(plan, rowAt(first, from), cells))
      batch.push_back(rowName(first, from));
  }
  return from;
}

void prefetchRows(const Tabla& t, const std::vector<RowSpan>& spans) {
  constexpr std::size_t kAtMost = 16;  // rows per span: later ones load while the first are read
  for (const RowSpan& span : spans) {
    // A one-row span's row was read when the lookup confirmed it.
    if (span.size() < 2) continue;
    const RowStart* end = span.begin + std::min(span.size(), kAtMost);
    for (const RowStart* row = span.begin; row != end; ++row)
      prefetch(rowFrom(t, *row).data());
  }
}

}  // namespace natjoin
