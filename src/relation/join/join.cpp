#include "relation/join/join.h"

#include <algorithm>

#include "relation/globals.h"

namespace natjoin {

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
  const auto huge = [](const Tabla& t) {
    return t.matrix && uint64_t{t.matrix->text.size()} > kMaxRowStart;
  };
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

JoinStatus execJoin(std::unique_ptr<PreparedJoin>& rows, std::vector<EarlyIndex> early) {
  rows.reset();
  if (relNumber <= 0) return JoinStatus::ok;
  JoinStatus status;
  std::unique_ptr<PreparedJoin> join = prepareJoin(tablak, status, std::move(early));
  if (status != JoinStatus::ok) return status;
  // Made once the plan's scratch space is gone, as a header of many
  // columns makes the definitions large.
  result = makeRelation("result", keptDefinitions(tablak, join->plan), Matrix());
  rows = std::move(join);
  return JoinStatus::ok;
}

}  // namespace natjoin
