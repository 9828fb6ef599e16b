#include "relation/join_plan.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>

namespace natjoin {

namespace {

using Definition = std::pair<std::string, std::string>;  // name, type

// Where a definition first appears; later columns with it pair with this one.
using FirstSeen = std::map<Definition, CellRef>;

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
