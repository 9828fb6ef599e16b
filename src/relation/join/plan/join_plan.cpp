#include "relation/join/plan/join_plan.h"

#include <algorithm>
#include <functional>
#include <numeric>
#include <queue>
#include <tuple>

#include "relation/definitions.h"

namespace natjoin {

namespace {

// For each definition, the relations that have it, each once, in order:
// holders[start[d], start[d + 1]).
struct Holders {
  std::vector<std::size_t> start;
  std::vector<int32_t> relations;
};

Holders holdersOf(const Definitions& d) {
  Holders h;
  std::vector<int32_t> lastHolder(d.count, -1);
  h.start.assign(d.count + 1, 0);
  for (std::size_t i = 0; i < d.ofColumn.size(); ++i) {
    for (int32_t def : d.ofColumn[i]) {
      if (lastHolder[def] == static_cast<int32_t>(i)) continue;
      lastHolder[def] = static_cast<int32_t>(i);
      ++h.start[static_cast<std::size_t>(def) + 1];
    }
  }
  std::partial_sum(h.start.begin(), h.start.end(), h.start.begin());
  h.relations.resize(h.start.back());
  std::vector<std::size_t> next(h.start.begin(), h.start.end() - 1);
  std::fill(lastHolder.begin(), lastHolder.end(), -1);
  for (std::size_t i = 0; i < d.ofColumn.size(); ++i) {
    for (int32_t def : d.ofColumn[i]) {
      if (lastHolder[def] == static_cast<int32_t>(i)) continue;
      lastHolder[def] = static_cast<int32_t>(i);
      h.relations[next[static_cast<std::size_t>(def)]++] = static_cast<int32_t>(i);
    }
  }
  return h;
}

// The walk order: after the relations walked so far, the first relation on
// the join line that shares a column with one of them; when none does, the
// first relation not yet walked. So a join line whose every relation meets
// the ones before it keeps its order. Each definition's relations are
// visited once.
std::vector<int32_t> walkOrder(const Definitions& d) {
  const Holders holders = holdersOf(d);
  const std::size_t n = d.ofColumn.size();
  std::vector<int32_t> order;
  std::vector<bool> reached(n, false), visited(d.count, false);
  std::priority_queue<int32_t, std::vector<int32_t>, std::greater<int32_t>> waiting;
  std::size_t unwalked = 0;  // no relation before it is left to walk
  while (order.size() < n) {
    while (unwalked < n && reached[unwalked])
      ++unwalked;
    int32_t next = static_cast<int32_t>(unwalked);
    if (!waiting.empty()) {
      next = waiting.top();
      waiting.pop();
    }
    reached[static_cast<std::size_t>(next)] = true;
    order.push_back(next);
    for (int32_t def : d.ofColumn[static_cast<std::size_t>(next)]) {
      if (visited[def]) continue;
      visited[def] = true;
      for (std::size_t h = holders.start[def]; h < holders.start[def + 1]; ++h) {
        const int32_t other = holders.relations[h];
        if (reached[static_cast<std::size_t>(other)]) continue;
        reached[static_cast<std::size_t>(other)] = true;
        waiting.push(other);
      }
    }
  }
  return order;
}

// Orders the key columns of the step being planned (the last) by the place
// of their source in the partial row, so that the cells of a key come from
// one row after another.
void sortKeysBySource(WalkSteps& steps) {
  std::vector<int32_t>& cols = steps.keyCols.items;
  std::vector<CellRef>& sources = steps.keySources.items;
  const std::size_t from = steps.keySources.start.back();
  std::vector<std::pair<CellRef, int32_t>> keys;
  for (std::size_t k = from; k < sources.size(); ++k)
    keys.emplace_back(sources[k], cols[k]);
  std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
    return std::make_pair(a.first.step, a.first.column) <
           std::make_pair(b.first.step, b.first.column);
  });
  for (std::size_t k = from; k < sources.size(); ++k)
    std::tie(sources[k], cols[k]) = keys[k - from];
}

// What the walk knows of each definition while it plans its steps.
struct Seen {
  explicit Seen(std::size_t count)
      : first(count, CellRef{-1, 0}), here(count, -1), hereCol(count) {}
  std::vector<CellRef> first;    // where the walk first meets it; step -1: not yet
  std::vector<int32_t> here;     // the step that last had it
  std::vector<int32_t> hereCol;  // that step's first column with it
};

// Appends to `steps` the step `step` of the walk, which walks `relation`
// (of definitions `defs`).
void planStep(Slice<int32_t> defs, int32_t relation, int32_t step, Seen& seen, WalkSteps& steps) {
  steps.relation.push_back(relation);
  for (int32_t c = 0; c < static_cast<int32_t>(defs.size()); ++c) {
    const std::size_t def = static_cast<std::size_t>(defs[static_cast<std::size_t>(c)]);
    if (seen.here[def] == step) {
      steps.selfPairs.push({seen.hereCol[def], c});
      continue;
    }
    seen.here[def] = step;
    seen.hereCol[def] = c;
    if (seen.first[def].step < 0) {
      seen.first[def] = CellRef{step, c};
    } else {
      steps.keyCols.push(c);
      steps.keySources.push(seen.first[def]);
    }
  }
  sortKeysBySource(steps);
  steps.selfPairs.endList();
  steps.keyCols.endList();
  steps.keySources.endList();
}

}  // namespace

JoinPlan planJoin(const std::vector<Tabla>& relations, bool walked) {
  JoinPlan plan;
  const Definitions d = numberDefinitions(relations);
  std::vector<bool> inResult(d.count, false);
  plan.keptCols.reserveLists(relations.size());
  plan.keptCols.items.reserve(d.count);
  for (std::size_t i = 0; i < relations.size(); ++i) {
    for (int32_t c = 0; c < relations[i].colNumber; ++c) {
      const std::size_t def = static_cast<std::size_t>(d.ofColumn[i][static_cast<std::size_t>(c)]);
      if (inResult[def]) continue;
      inResult[def] = true;
      plan.keptCols.push(c);
    }
    plan.keptCols.endList();
  }
  if (!walked) return plan;
  const std::vector<int32_t> order = walkOrder(d);
  Seen seen(d.count);
  plan.steps.reserve(order.size());
  for (std::size_t s = 0; s < order.size(); ++s) {
    const int32_t relation = order[s];
    planStep(d.ofColumn[static_cast<std::size_t>(relation)], relation, static_cast<int32_t>(s),
             seen, plan.steps);
    if (plan.sharedPrefix == s && relation == static_cast<int32_t>(s)) ++plan.sharedPrefix;
  }
  plan.steps.shrinkToFit();
  return plan;
}

std::vector<ColumnName> keptDefinitions(const std::vector<Tabla>& relations, const JoinPlan& plan) {
  std::vector<ColumnName> columns;
  columns.reserve(plan.keptCols.items.size());
  for (std::size_t i = 0; i < relations.size(); ++i) {
    for (int32_t c : plan.keptCols[i])
      columns.push_back(columnAt(relations[i], c));
  }
  return columns;
}

WalkSteps planLastInOrder(const std::vector<Tabla>& relations) {
  const Definitions d = numberDefinitions(relations);
  Seen seen(d.count);
  WalkSteps last;
  for (std::size_t s = 0; s < relations.size(); ++s) {
    const int32_t at = static_cast<int32_t>(s);
    last = WalkSteps();
    planStep(d.ofColumn[s], at, at, seen, last);
  }
  return last;
}

}  // namespace natjoin
