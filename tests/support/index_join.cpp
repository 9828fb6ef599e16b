#include "support/index_join.h"

namespace natjoin {

namespace {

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
      out.rows.endRow(out.text.size());
    }
    return true;
  }
};

}  // namespace

JoinOutcome indexJoin(const std::vector<Tabla>& relations, Pool* pool) {
  if (relations.empty()) return {};
  JoinStatus status;
  Pool alone(1);
  const std::unique_ptr<PreparedJoin> join =
      prepareJoin(relations, status, pool != nullptr ? *pool : alone);
  if (status != JoinStatus::ok) return {status, {}};
  Collector collector{*join, {}};
  forEachResultRow(*join, collector);
  return {JoinStatus::ok,
          makeRelation("result", keptDefinitions(relations, join->plan), std::move(collector.out))};
}

}  // namespace natjoin
