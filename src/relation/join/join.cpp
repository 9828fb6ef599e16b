/*
 * Plans a natural join, indexes its relations and sizes the result, leaving the rows to a later
 * walk. execJoin passes the global relations to prepareJoin, which plans, then indexes, then
 * sizes, as each stage needs the one before. The PreparedJoin stays at one heap address while its
 * pointer moves, so the plan that the indexes' key columns refer to keeps its place.
 */
#include "relation/join/join.h"

#include <algorithm>

#include "relation/globals.h"

namespace natjoin {

namespace {

// The index of each step, one after another, each on all the workers.
std::vector<RowIndex> buildIndexes(const std::vector<Tabla>& relations, const JoinPlan& plan,
                                   Pool& pool) {
  std::vector<RowIndex> indexes(plan.steps.size());
  for (std::size_t s = 0; s < plan.steps.size(); ++s) {
    const StepPlan step = plan.steps[s];
    const Tabla& t = relations[static_cast<std::size_t>(step.relation)];
    // The walk reads the first step's relation in place, so its usable rows are only counted;
    // later steps are looked up by key.
    indexes[s] = s == 0 ? surveyRows(t, step) : buildIndex(t, step, pool);
  }
  return indexes;
}

}  // namespace

std::unique_ptr<PreparedJoin> prepareJoin(const std::vector<Tabla>& relations, JoinStatus& status,
                                          Pool& pool) {
  status = JoinStatus::ok;
  auto join = std::make_unique<PreparedJoin>(relations);
  // A relation without rows leaves no combination: only the columns matter.
  const bool empty = std::any_of(relations.begin(), relations.end(),
                                 [](const Tabla& t) { return t.rowNumber == 0; });
  join->plan = planJoin(relations, !empty);
  // Status stays ok here, and the null input makes forEachResultRow give no rows.
  if (empty || relations.empty()) return join;
  const auto huge = [](const Tabla& t) {
    // A slot keeps a row's start in 40 bits: a text of 2^40 - 1 bytes passes, one of 2^40 is
    // refused before any index is built.
    return t.matrix && uint64_t{t.matrix->text.size()} > kMaxRowStart;
  };
  if (std::any_of(relations.begin(), relations.end(), huge)) {
    status = JoinStatus::tooLarge;
    return join;
  }
  join->input = std::make_unique<JoinInput>(
      JoinInput{relations, join->plan, buildIndexes(relations, join->plan, pool)});
  const ResultSize size = sizeResult(*join->input);
  if (!size.fits) status = JoinStatus::tooManyRows;
  join->largestGroup = size.largestGroup;
  return join;
}

GroupRows groupRoom(const PreparedJoin& join) {
  GroupRows group;
  const JoinPlan& plan = join.plan;
  if (!walksInProductOrder(plan))
    reserveGroup(group, plan.steps.size() - plan.sharedPrefix, join.largestGroup);
  return group;
}

namespace {

template <typename Array>
ByteSpan bytesOf(const Array& a) {
  return {a.data(), a.capacity() * sizeof(*a.data())};
}

}  // namespace

std::vector<ByteSpan> arraysOf(const PreparedJoin& join) {
  std::vector<ByteSpan> arrays;
  for (const Tabla& t : join.relations)
    if (t.matrix) arrays.push_back(bytesOf(t.matrix->text));
  if (join.input == nullptr) return arrays;
  for (const RowIndex& index : join.input->indexes) {
    // Surveys and one-row relations have no table.
    if (index.table == nullptr) continue;
    arrays.push_back(bytesOf(index.table->slots));
    arrays.push_back(bytesOf(index.table->rows));
    arrays.push_back(bytesOf(index.table->groupStart));
  }
  return arrays;
}

JoinStatus execJoin(std::unique_ptr<PreparedJoin>& rows, Pool& pool) {
  // Frees the previous join before the next is built, and leaves `rows` empty on every early
  // return.
  rows.reset();
  if (relNumber <= 0) return JoinStatus::ok;
  JoinStatus status;
  std::unique_ptr<PreparedJoin> join = prepareJoin(tablak, status, pool);
  if (status != JoinStatus::ok) return status;
  // Made once the plan's scratch space is gone, as a header of many
  // columns makes the definitions large.
  result = makeRelation("result", keptDefinitions(tablak, join->plan), Matrix());
  rows = std::move(join);
  return JoinStatus::ok;
}

}  // namespace natjoin
