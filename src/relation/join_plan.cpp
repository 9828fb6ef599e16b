#include "relation/join_plan.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <string>
#include <utility>

namespace natjoin {

namespace {

using Definition = std::pair<std::string, std::string>;  // name, type

// Where a definition first appears; later columns with it pair with this one.
using FirstSeen = std::map<Definition, CellRef>;

// Orders the key columns by the place of their source in the partial row, so
// that the cells of a key come from one row after another.
void sortKeysBySource(RelationPlan& plan) {
  std::vector<std::size_t> order(plan.keyCols.size());
  std::iota(order.begin(), order.end(), 0);
  auto place = [&](std::size_t k) {
    return std::make_pair(plan.keySources[k].level, plan.keySources[k].column);
  };
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return place(a) < place(b); });
  std::vector<int32_t> keyCols;
  std::vector<CellRef> keySources;
  for (std::size_t k : order) {
    keyCols.push_back(plan.keyCols[k]);
    keySources.push_back(plan.keySources[k]);
  }
  plan.keyCols = std::move(keyCols);
  plan.keySources = std::move(keySources);
}

RelationPlan planRelation(const Tabla& t, int32_t level, FirstSeen& firstSeen,
                          std::vector<ColumnName>& resultColumns) {
  RelationPlan plan;
  std::map<Definition, int32_t> firstHere;  // first column of each definition in `t`
  for (int32_t c = 0; c < t.colNumber; ++c) {
    const ColumnName& column = columnAt(t, c);
    Definition definition{column.name, column.type};
    const auto [here, isNewHere] = firstHere.try_emplace(definition, c);
    if (!isNewHere) {
      plan.selfPairs.emplace_back(here->second, c);
      continue;
    }
    const auto [first, isNew] = firstSeen.try_emplace(std::move(definition), CellRef{level, c});
    if (isNew) {
      plan.keptCols.push_back(c);
      resultColumns.push_back(column);
    } else {
      plan.keyCols.push_back(c);
      plan.keySources.push_back(first->second);
    }
  }
  sortKeysBySource(plan);
  return plan;
}

}  // namespace

JoinPlan planJoin(const std::vector<Tabla>& relations) {
  JoinPlan plan;
  FirstSeen firstSeen;
  for (std::size_t i = 0; i < relations.size(); ++i) {
    plan.relations.push_back(
        planRelation(relations[i], static_cast<int32_t>(i), firstSeen, plan.columns));
  }
  return plan;
}

}  // namespace natjoin
