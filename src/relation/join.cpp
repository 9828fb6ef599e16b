#include "relation/join.h"

#include <algorithm>

#include "relation/globals.h"

namespace natjoin {

std::unique_ptr<PreparedJoin> preparedJoin;

namespace {

// The index of each step: taken from `early` where one serves, else built.
std::vector<RowIndex> buildIndexes(const std::vector<Tabla>& relations, const JoinPlan& plan,
                                   std::vector<EarlyIndex>& early) {
  std::vector<RowIndex> indexes(plan.steps.size());
  for (std::size_t s = 0; s < plan.steps.size(); ++s) {
    const StepPlan step = plan.steps[s];
    const Tabla& t = relations[static_cast<std::size_t>(step.relation)];
    if (s == 0)
      indexes[s] = surveyRows(t, step);
    else if (!takeEarlyIndex(early, relations, step, indexes[s]))
      indexes[s] = buildIndex(t, step);
  }
  return indexes;
}

// Appends the kept cells of the row that starts at `start` in `t`, each
// followed by a comma.
void appendKept(GrowingArray<char>& out, const Tabla& t, Slice<int32_t> kept, RowStart start) {
  forKeptCells(rowFrom(t, start), kept, [&](std::string_view cell) {
    out.append(cell.data(), cell.size());
    out.push_back(',');
  });
}

// Builds the result rows into a matrix.
struct Collector {
  const PreparedJoin& join;
  Matrix out;

  bool operator()(const RowStart* partial, RowSpan last) {
    const std::size_t lastRelation = join.relations.size() - 1;
    for (const RowStart* row = last.begin; row != last.end; ++row) {
      for (std::size_t i = 0; i < lastRelation; ++i)
        appendKept(out.text, join.relations[i], join.plan.keptCols[i], partial[i]);
      appendKept(out.text, join.relations[lastRelation], join.plan.keptCols[lastRelation], *row);
      out.rowEnd.push_back(out.text.size());
    }
    return true;
  }
};

}  // namespace

std::unique_ptr<PreparedJoin> prepareJoin(const std::vector<Tabla>& relations, JoinStatus& status,
                                          std::vector<EarlyIndex> early) {
  status = JoinStatus::ok;
  auto join = std::make_unique<PreparedJoin>(relations);
  // A relation without rows leaves no combination: only the columns matter.
  const bool empty = std::any_of(relations.begin(), relations.end(),
                                 [](const Tabla& t) { return t.rowNumber == 0; });
  join->plan = planJoin(relations, !empty);
  if (empty || relations.empty()) return join;
  const auto huge = [](const Tabla& t) { return t.matrix && t.matrix->text.size() > kMaxRowStart; };
  if (std::any_of(relations.begin(), relations.end(), huge)) {
    status = JoinStatus::tooLarge;
    return join;
  }
  join->input = std::make_unique<JoinInput>(
      JoinInput{relations, join->plan, buildIndexes(relations, join->plan, early)});
  const ResultSize size = sizeResult(*join->input);
  if (!size.fits) status = JoinStatus::tooManyRows;
  join->largestGroup = size.largestGroup;
  return join;
}

JoinStatus execJoin(std::vector<EarlyIndex> early) {
  if (relNumber <= 0) return JoinStatus::ok;
  JoinStatus status;
  std::unique_ptr<PreparedJoin> join = prepareJoin(tablak, status, std::move(early));
  if (status != JoinStatus::ok) return status;
  // Made once the plan's scratch space is gone, as a header of many
  // columns makes the definitions large.
  result = makeRelation("result", keptDefinitions(tablak, join->plan), Matrix());
  preparedJoin = std::move(join);
  return JoinStatus::ok;
}

JoinOutcome indexJoin(const std::vector<Tabla>& relations, std::vector<EarlyIndex> early) {
  if (relations.empty()) return {};
  JoinStatus status;
  const std::unique_ptr<PreparedJoin> join = prepareJoin(relations, status, std::move(early));
  if (status != JoinStatus::ok) return {status, {}};
  Collector collector{*join, {}};
  forEachResultRow(*join, collector);
  return {JoinStatus::ok,
          makeRelation("result", keptDefinitions(relations, join->plan), std::move(collector.out))};
}

}  // namespace natjoin
