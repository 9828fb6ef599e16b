#include "relation/join_walk.h"

#include "relation/prefetch.h"

namespace natjoin {

namespace {

// The key's sources come level by level, so each source row is read once.
std::vector<KeyPart> keyPartsOf(const RelationPlan& plan) {
  std::vector<KeyPart> parts;
  for (const CellRef& source : plan.keySources) {
    if (parts.empty() || parts.back().level != source.level) parts.push_back({source.level, {}});
    parts.back().cols.push_back(source.column);
  }
  return parts;
}

}  // namespace

Walk::Walk(const JoinInput& input)
    : in(input),
      frontier(input.relations.size()),
      spans(input.relations.size()),
      singles(input.relations.size()),
      keys(input.relations.size()) {
  for (const RelationPlan& plan : input.plan.relations)
    keyParts.push_back(keyPartsOf(plan));
}

void appendKey(Walk& w, std::size_t level, const RowStart* partial, Cells& keys) {
  for (const KeyPart& part : w.keyParts[level]) {
    const Tabla& source = w.in.relations[static_cast<std::size_t>(part.level)];
    appendCellsAt(rowFrom(source, partial[part.level]), part.cols, keys, w.scratch);
  }
}

void batchKeys(Walk& w, std::size_t level, const std::vector<RowStart>& partials, Cells& keys) {
  keys.clear();
  // One load per source row, however many of its columns the key takes.
  for (std::size_t p = 0; p < partials.size(); p += level) {
    for (const KeyPart& part : w.keyParts[level]) {
      const Tabla& source = w.in.relations[static_cast<std::size_t>(part.level)];
      prefetch(rowFrom(source, partials[p + static_cast<std::size_t>(part.level)]).data());
    }
  }
  for (std::size_t p = 0; p < partials.size(); p += level)
    appendKey(w, level, &partials[p], keys);
}

int32_t nextFirstRows(const Walk& w, int32_t from, int32_t to, std::size_t most,
                      std::vector<RowStart>& batch) {
  const Tabla& first = w.in.relations[0];
  const RelationPlan& plan = w.in.plan.relations[0];
  batch.clear();
  Cells cells;
  for (; from < to && batch.size() < most; ++from) {
    if (plan.selfPairs.empty() || selfPairsAgree(plan, rowAt(first, from), cells))
      batch.push_back(rowStart(first, from));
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
