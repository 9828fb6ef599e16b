#include "relation/join_plan.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <queue>
#include <string>

namespace natjoin {

namespace {

using Definition = std::pair<std::string, std::string>;  // name, type

Definition definitionOf(const Tabla& t, int32_t c) {
  const ColumnName& column = columnAt(t, c);
  return {column.name, column.type};
}

// The columns of `t` that first carry their definition there, in order.
std::vector<int32_t> firstColumns(const Tabla& t) {
  std::vector<int32_t> first;
  std::map<Definition, int32_t> seen;
  for (int32_t c = 0; c < t.colNumber; ++c) {
    if (seen.try_emplace(definitionOf(t, c), c).second) first.push_back(c);
  }
  return first;
}

// The walk order: after the relations walked so far, the first relation on
// the join line that shares a column with one of them; when none does, the
// first relation not yet walked. So a join line whose every relation meets
// the ones before it keeps its order. Each definition's relations are
// visited once, so the cost follows the number of columns.
std::vector<int32_t> walkOrder(const std::vector<Tabla>& relations) {
  std::map<Definition, std::vector<int32_t>> holders;
  for (std::size_t i = 0; i < relations.size(); ++i) {
    for (int32_t c : firstColumns(relations[i]))
      holders[definitionOf(relations[i], c)].push_back(static_cast<int32_t>(i));
  }
  std::vector<int32_t> order;
  std::vector<bool> reached(relations.size(), false);
  std::priority_queue<int32_t, std::vector<int32_t>, std::greater<int32_t>> waiting;
  std::size_t unwalked = 0;  // no relation before it is left to walk
  while (order.size() < relations.size()) {
    while (unwalked < relations.size() && reached[unwalked])
      ++unwalked;
    int32_t next = static_cast<int32_t>(unwalked);
    if (!waiting.empty()) {
      next = waiting.top();
      waiting.pop();
    }
    reached[static_cast<std::size_t>(next)] = true;
    order.push_back(next);
    const Tabla& t = relations[static_cast<std::size_t>(next)];
    for (int32_t c : firstColumns(t)) {
      auto found = holders.find(definitionOf(t, c));
      if (found == holders.end()) continue;
      for (int32_t other : found->second) {
        if (reached[static_cast<std::size_t>(other)]) continue;
        reached[static_cast<std::size_t>(other)] = true;
        waiting.push(other);
      }
      holders.erase(found);
    }
  }
  return order;
}

// Orders the key columns by the place of their source in the partial row, so
// that the cells of a key come from one row after another.
void sortKeysBySource(StepPlan& step) {
  std::vector<std::size_t> order(step.keyCols.size());
  std::iota(order.begin(), order.end(), 0);
  auto place = [&](std::size_t k) {
    return std::make_pair(step.keySources[k].step, step.keySources[k].column);
  };
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return place(a) < place(b); });
  std::vector<int32_t> keyCols;
  std::vector<CellRef> keySources;
  for (std::size_t k : order) {
    keyCols.push_back(step.keyCols[k]);
    keySources.push_back(step.keySources[k]);
  }
  step.keyCols = std::move(keyCols);
  step.keySources = std::move(keySources);
}

// Where a definition is first met in the walk; later columns with it are
// keyed on that cell.
using FirstSeen = std::map<Definition, CellRef>;

StepPlan planStep(const Tabla& t, int32_t relation, int32_t step, FirstSeen& firstSeen) {
  StepPlan plan;
  plan.relation = relation;
  std::map<Definition, int32_t> firstHere;
  for (int32_t c = 0; c < t.colNumber; ++c) {
    Definition definition = definitionOf(t, c);
    const auto [here, isNewHere] = firstHere.try_emplace(definition, c);
    if (!isNewHere) {
      plan.selfPairs.emplace_back(here->second, c);
      continue;
    }
    const auto [first, isNew] = firstSeen.try_emplace(std::move(definition), CellRef{step, c});
    if (!isNew) {
      plan.keyCols.push_back(c);
      plan.keySources.push_back(first->second);
    }
  }
  sortKeysBySource(plan);
  return plan;
}

}  // namespace

JoinPlan planJoin(const std::vector<Tabla>& relations, bool walked) {
  JoinPlan plan;
  std::map<Definition, bool> inResult;
  for (const Tabla& t : relations) {
    plan.keptCols.push_back({});
    for (int32_t c : firstColumns(t)) {
      if (!inResult.emplace(definitionOf(t, c), true).second) continue;
      plan.keptCols.back().push_back(c);
      plan.columns.push_back(columnAt(t, c));
    }
  }
  if (!walked) return plan;
  const std::vector<int32_t> order = walkOrder(relations);
  FirstSeen firstSeen;
  for (std::size_t s = 0; s < order.size(); ++s) {
    const int32_t relation = order[s];
    plan.steps.push_back(planStep(relations[static_cast<std::size_t>(relation)], relation,
                                  static_cast<int32_t>(s), firstSeen));
    if (plan.sharedPrefix == s && relation == static_cast<int32_t>(s)) ++plan.sharedPrefix;
  }
  return plan;
}

}  // namespace natjoin
