// The natural join of all relations, computed without forming their product
// and handed out row by row, never held whole.
//
// The result is exactly what productJoin defines: the distinct column
// definitions in order of first appearance; the combinations of one row of
// each relation that agree on every set of equal definitions, in product
// order (the last relation's row changes fastest); the cells of the leftmost
// column of each set. The relations are walked in the plan's order (see
// join_plan.h), each step after the first offering, through a hash index,
// only its rows that agree with the partial row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "relation/join/order/product_order.h"
#include "relation/join/size/result_size.h"
#include "relation/join/walk/join_walk.h"
#include "relation/parallel/pool.h"

namespace natjoin {

enum class JoinStatus {
  ok,
  tooManyRows,  // the result would hold more rows than int32_t counts
  tooLarge,     // a relation's text is longer than an index can point into
};

// A join planned, indexed and checked; its rows are made when asked for.
// It refers to the relations it was prepared from, which must outlive it.
struct PreparedJoin {
  explicit PreparedJoin(const std::vector<Tabla>& r) : relations(r) {}

  const std::vector<Tabla>& relations;
  JoinPlan plan;
  std::unique_ptr<JoinInput> input;  // none when some relation has no rows
  uint64_t largestGroup = 0;         // rows of the largest group to reorder
};

// Where one array that a join holds lies: its bytes, reserved room
// included.
struct ByteSpan {
  const void* data;
  std::size_t size;
};

// The large arrays of the join: its relations' cells and its indexes'
// tables, for a caller that gives their memory back before freeing them.
std::vector<ByteSpan> arraysOf(const PreparedJoin& join);

// Plans the join of `relations`, indexes them on the workers of `pool` and
// checks the result's size. `status` tells whether the result fits; the
// join is returned either way.
std::unique_ptr<PreparedJoin> prepareJoin(const std::vector<Tabla>& relations, JoinStatus& status,
                                          Pool& pool);

// Calls sink(partial, last) for the join's rows in product order: `partial`
// holds the starts of one row of each relation but the last, in join-line
// order, and each row of `last` (of the last relation) completes it to a
// result row. With one relation the partial row is empty. Stops when the
// sink returns false.
template <typename Sink>
void forEachResultRow(const PreparedJoin& join, Sink& sink);

// Room for the rows of the join's largest group that a walk out of product
// order collects and sorts; none for a walk in product order.
GroupRows groupRoom(const PreparedJoin& join);

// Whether the rows of the join line's first relation may be walked in
// ranges (forEachResultRowIn): the walk starts with it, so that each of its
// rows starts a run of the result in product order.
inline bool walksInRanges(const JoinPlan& plan) {
  return plan.sharedPrefix > 0;
}

// forEachResultRow for the result rows whose row of the join line's first
// relation is one of its rows `from` to `to` - 1 (to -1: up to its last),
// walked with the scratch space `w` and `group` (groupRoom) of this join:
// the rows of consecutive ranges follow one another in product order. Only
// for a join that walksInRanges, unless the range is all rows.
template <typename Sink>
void forEachResultRowIn(const PreparedJoin& join, Walk& w, GroupRows& group, Sink& sink,
                        int32_t from, int32_t to) {
  if (walksInProductOrder(join.plan)) {
    walk(w, sink, from, to);
    return;
  }
  ProductOrder<Sink> reorder(join.plan, sink, group);
  if (walk(w, reorder, from, to)) reorder.finish();
}

template <typename Sink>
void forEachResultRow(const PreparedJoin& join, Sink& sink) {
  if (!join.input) return;
  Walk w(*join.input);
  GroupRows group = groupRoom(join);
  forEachResultRowIn(join, w, group, sink, 0, -1);
}

// Calls emit(cell) for the cells of `row` at the increasing positions `kept`.
template <typename Emit>
void forKeptCells(std::string_view row, Slice<int32_t> kept, Emit emit) {
  int32_t c = 0;
  for (int32_t want : kept) {
    for (; c < want; ++c)
      popCell(row);
    emit(popCell(row));
    ++c;
  }
}

// Prepares the join of the first relNumber relations of tablak into `rows`
// on the workers of `pool` and gives result its name
// "result" and its columns. The result's rows are not held: `rows` makes
// them when they are written (forEachResultRow). With relNumber 0 or less,
// or when the result would have too many rows, result stays as it is and
// `rows` empty.
JoinStatus execJoin(std::unique_ptr<PreparedJoin>& rows, Pool& pool);

}  // namespace natjoin
