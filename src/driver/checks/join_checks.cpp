/*
 * Turns what the relations show once they are read into warnings: clashing column types, blocks
 * without rows, and products of unlinked relations. Each check walks the relations or a result
 * computed from them, asks `counted` whether a finding is still to be shown, and only then builds
 * its text. The relations are only read; the shared state is the Diagnostics, whose header lines
 * place each warning and whose earlier findings decide how a product is reported.
 */
#include "driver/checks/join_checks.h"

#include <algorithm>
#include <string>

#include "driver/write/writer.h"
#include "relation/column_links.h"

namespace natjoin {

namespace {

// A result of 0 attaches the warning to the file as a whole, so a relation without a header line
// can still be reported.
uint64_t headerLineOf(const Diagnostics& d, int32_t relation) {
  const std::size_t i = static_cast<std::size_t>(relation);
  return i < d.headerLine.size() ? d.headerLine[i] : 0;
}

std::string typedColumn(const Tabla& t, int32_t c) {
  const ColumnName& column = columnAt(t, c);
  return "in " + quoted(t.name.view()) + " of type " + shown(printedType(column.type.view()));
}

}  // namespace

void checkColumnTypes(Diagnostics& d, const std::vector<Tabla>& relations) {
  for (const TypeClash& clash : typeClashes(relations)) {
    // `continue` rather than a return: clashes past the display limit must still be counted.
    if (!counted(d, Slip::typeClash)) continue;
    const Tabla& later = relations[static_cast<std::size_t>(clash.relation)];
    const Tabla& first = relations[static_cast<std::size_t>(clash.firstRelation)];
    d.shown.push_back({Slip::typeClash, headerLineOf(d, clash.relation),
                       "column " + quoted(columnAt(later, clash.column).name.view()) + " is " +
                           typedColumn(later, clash.column) + " but " +
                           typedColumn(first, clash.firstColumn) +
                           ": columns of different types are not joined"});
  }
}

void checkEmptyRelations(Diagnostics& d, const std::vector<Tabla>& relations) {
  const bool someRows = std::any_of(relations.begin(), relations.end(),
                                    [](const Tabla& t) { return t.rowNumber > 0; });
  if (!someRows) return;
  for (std::size_t i = 0; i < relations.size() && i < d.headerLine.size(); ++i) {
    // Relations without a block were named when the file ended.
    const uint64_t line = d.headerLine[i];
    // `counted` comes last because it has a side effect: a relation ruled out by the earlier tests
    // must not raise the count.
    if (line == 0 || relations[i].rowNumber > 0 || !counted(d, Slip::emptyRelation)) continue;
    d.shown.push_back({Slip::emptyRelation, line,
                       "the block of " + quoted(relations[i].name.view()) +
                           " holds no row, so the result holds none: its header is followed by "
                           "an empty line or the end of the file"});
  }
}

void checkProducts(Diagnostics& d, const std::vector<Tabla>& relations, uint64_t rows) {
  uint64_t largest = 0;
  for (const Tabla& t : relations)
    largest = std::max<uint64_t>(largest, static_cast<uint64_t>(std::max(t.rowNumber, 0)));
  // Relations of 3 and 1 rows may give 3 rows and stay silent; 3 and 2 giving 6 go on.
  if (rows <= largest) return;
  const std::vector<int32_t> group = linkedGroups(relations);
  // Depends on the warnings gathered so far, so checks that may add typo signs must run first.
  const bool note = !showsTypoSigns(d);
  for (std::size_t i = 1; i < group.size(); ++i) {
    // Reports one relation per further group: groups {0, 0, 2, 2} give one warning, for relation 2
    // against relation 0.
    if (group[i] != static_cast<int32_t>(i) || !counted(d, Slip::product)) continue;
    d.shown.push_back({Slip::product, headerLineOf(d, static_cast<int32_t>(i)),
                       quoted(relations[0].name.view()) + " and " +
                           quoted(relations[i].name.view()) +
                           " share no column, directly or through other relations: the result "
                           "holds their product (" +
                           std::to_string(rows) + " rows)",
                       note});
  }
}

}  // namespace natjoin
