/*
 * Gives columns with the same name and type the same number, across all relations. A single
 * FirstSeen table serves the whole pass, and a column found to be new is remembered so that later
 * ones can be compared with it.
 */
#include "relation/definitions.h"

#include <algorithm>
#include <functional>
#include <string_view>

#include "relation/first_seen.h"

namespace natjoin {

uint64_t hashText(std::string_view text) {
  return std::hash<std::string_view>()(text);
}

std::size_t columnCount(const std::vector<Tabla>& relations) {
  return columnCount(relations, relations.size());
}

std::size_t columnCount(const std::vector<Tabla>& relations, std::size_t count) {
  std::size_t n = 0;
  // A negative colNumber counts as no columns; converted as it is, it would become a huge size.
  for (std::size_t i = 0; i < count; ++i)
    n += static_cast<std::size_t>(std::max(relations[i].colNumber, 0));
  return n;
}

Definitions numberDefinitions(const std::vector<Tabla>& relations) {
  Definitions d;
  const std::size_t columns = columnCount(relations);
  FirstSeen numbers(columns);
  std::vector<const ColumnName*> first;  // the first column of each number
  d.ofColumn.items.reserve(columns);
  d.ofColumn.reserveLists(relations.size());
  for (std::size_t i = 0; i < relations.size(); ++i) {
    const Tabla& t = relations[i];
    for (int32_t c = 0; c < t.colNumber; ++c) {
      const ColumnName& column = columnAt(t, c);
      // The factor makes the order count, so a name and type swapped rarely collide; on a
      // collision the comparison below decides.
      const uint64_t hash = hashText(column.name.view()) * 31 + hashText(column.type.view());
      const int32_t def = numbers.number(
          hash, [&](int32_t n) { return *first[static_cast<std::size_t>(n)] == column; });
      if (static_cast<std::size_t>(def) == first.size()) first.push_back(&column);
      d.ofColumn.push(def);
    }
    // Ended for a relation without columns too, so that list i stays that of relation i.
    d.ofColumn.endList();
  }
  d.count = first.size();
  return d;
}

}  // namespace natjoin
