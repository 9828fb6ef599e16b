/*
 * Prepares hash indexes ahead of the join's plan and hands them over once it is known. A record is
 * planned from the relations up to its own, built, then moved out if the final step matches.
 * Building must finish before taking, as the match never looks at the index itself.
 */
#include "relation/join/index/early_index.h"

#include <algorithm>

namespace natjoin {

EarlyIndex planEarlyIndex(const std::vector<Tabla>& relations, std::size_t k) {
  EarlyIndex early;
  early.relation = relations[k];
  early.steps = planLastInOrder(std::vector<Tabla>(relations.begin(), relations.begin() + k + 1));
  return early;
}

void buildEarlyIndex(EarlyIndex& early) {
  early.index = buildIndex(early.relation, early.steps[0]);
}

namespace {

template <typename T>
bool equal(Slice<T> a, Slice<T> b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

bool serves(const EarlyIndex& early, const std::vector<Tabla>& relations, const StepPlan& step) {
  const StepPlan built = early.steps[0];
  // The matrix is compared by identity, so equal rows held in another matrix do not serve.
  return built.relation == step.relation && equal(built.keyCols, step.keyCols) &&
         equal(built.selfPairs, step.selfPairs) &&
         relations[static_cast<std::size_t>(step.relation)].matrix == early.relation.matrix;
}

}  // namespace

bool takeEarlyIndex(std::vector<EarlyIndex>& early, const std::vector<Tabla>& relations,
                    const StepPlan& step, RowIndex& index) {
  const auto found = std::find_if(early.begin(), early.end(),
                                  [&](const EarlyIndex& e) { return serves(e, relations, step); });
  if (found == early.end()) return false;
  index = std::move(found->index);
  // The record is erased below, so the index now refers to the caller's relation and step, which
  // must outlive it.
  index.relation = &relations[static_cast<std::size_t>(step.relation)];
  index.keyCols = step.keyCols;  // equal to the early record's, which goes now
  early.erase(found);
  return true;
}

}  // namespace natjoin
