// Puts the rows of a walk that left the join line's order back into product
// order.
//
// Such a walk still starts with the join line's first relations (the plan's
// shared prefix), so its rows come in groups that share those relations'
// rows, and the groups come in product order. Within a group the rows are
// collected, sorted by their rows of the remaining relations in join-line
// order, and handed on. Rows are named as rowName does, and names grow with
// row numbers, so sorting names sorts rows.
#pragma once

#include <cstdint>
#include <vector>

#include "relation/join/index/row_index.h"
#include "relation/join/plan/join_plan.h"

namespace natjoin {

// The rows of one group, each its starts of the relations after the shared
// prefix, in join-line order.
struct GroupRows {
  std::size_t width = 0;
  std::vector<RowStart> starts;  // row i is starts[i * width, (i + 1) * width)
  std::vector<uint32_t> order;   // scratch for sorting
};

// Makes room for `rows` rows of `width` starts, so that collecting a group
// never allocates once the result's first row is written.
void reserveGroup(GroupRows& group, std::size_t width, uint64_t rows);

// The group's rows in product order: indices into the group.
const std::vector<uint32_t>& sortGroup(GroupRows& group);

// Collects rows from the walk (partial rows in walk order) and hands them to
// `sink(partial, last)` in product order, with the partial row in join-line
// order and `last` the one row of the join line's last relation. `group`
// is the caller's, reserved for the plan's largest group (reserveGroup).
template <typename Sink>
struct ProductOrder {
  ProductOrder(const JoinPlan& p, Sink& s, GroupRows& g) : plan(p), sink(s), group(g) {
    const std::size_t n = plan.steps.size();
    group.starts.clear();
    full.resize(n);
    place.resize(n);
    for (std::size_t step = 0; step < n; ++step)
      place[step] = static_cast<std::size_t>(plan.steps.relation[step]);
  }

  bool operator()(const RowStart* partial, RowSpan last) {
    if (last.size() == 0) return true;
    const std::size_t prefix = plan.sharedPrefix, n = plan.steps.size();
    if (!started ||
        !std::equal(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(prefix), partial)) {
      if (!finish()) return false;
      std::copy(partial, partial + prefix, full.begin());
      started = true;
    }
    for (const RowStart* row = last.begin; row != last.end; ++row) {
      const std::size_t at = group.starts.size();
      group.starts.resize(at + group.width);
      for (std::size_t step = prefix; step < n; ++step)
        group.starts[at + place[step] - prefix] = step + 1 == n ? *row : partial[step];
    }
    return true;
  }

  // Hands on the rows collected so far. False when the sink asked to stop.
  bool finish() {
    const std::size_t prefix = plan.sharedPrefix, n = plan.steps.size();
    for (uint32_t i : sortGroup(group)) {
      std::copy_n(group.starts.data() + i * group.width, group.width,
                  full.begin() + static_cast<std::ptrdiff_t>(prefix));
      if (!sink(full.data(), RowSpan{&full[n - 1], &full[n - 1] + 1})) return false;
    }
    group.starts.clear();
    return true;
  }

  const JoinPlan& plan;
  Sink& sink;
  GroupRows& group;
  std::vector<RowStart> full;      // the group's shared rows, then one row's others
  std::vector<std::size_t> place;  // join-line position of each step's relation
  bool started = false;
};

}  // namespace natjoin
