/*
 * Finds how columns relate across relations, in two independent passes. typeClashes numbers
 * columns by name alone and compares each later column's type with that of the name's first place.
 * linkedGroups numbers them by name and type together and merges the relations that share a
 * number, in a union-find forest held in one parent array.
 */
#include "relation/column_links.h"

#include <algorithm>

#include "relation/definitions.h"
#include "relation/first_seen.h"

namespace natjoin {

namespace {

struct Place {
  int32_t relation, column;
};

// The root of `i`'s group, halving the path on the way.
int32_t rootOf(std::vector<int32_t>& parent, int32_t i) {
  while (parent[static_cast<std::size_t>(i)] != i) {
    // A reference into the array, so the assignment shortens the path itself: with links 3 to 2 to
    // 1 to 0, a search from 3 relinks 3 to 1 and goes on from there.
    int32_t& up = parent[static_cast<std::size_t>(i)];
    up = parent[static_cast<std::size_t>(up)];
    i = up;
  }
  return i;
}

}  // namespace

std::vector<TypeClash> typeClashes(const std::vector<Tabla>& relations) {
  std::vector<TypeClash> clashes;
  FirstSeen names(columnCount(relations));
  std::vector<Place> first;  // where each name first appears
  for (std::size_t i = 0; i < relations.size(); ++i) {
    const int32_t r = static_cast<int32_t>(i);
    for (int32_t c = 0; c < relations[i].colNumber; ++c) {
      const ColumnName& column = columnAt(relations[i], c);
      const int32_t n = names.number(hashText(column.name.view()), [&](int32_t k) {
        const Place& p = first[static_cast<std::size_t>(k)];
        return columnAt(relations[static_cast<std::size_t>(p.relation)], p.column).name ==
               column.name;
      });
      // Numbers are given in sequence, so one equal to the size of `first` is new; its place must
      // be stored now, as later lookups compare against it.
      if (static_cast<std::size_t>(n) == first.size()) {
        first.push_back({r, c});
        continue;
      }
      const Place& p = first[static_cast<std::size_t>(n)];
      if (p.relation == r) continue;
      if (columnAt(relations[static_cast<std::size_t>(p.relation)], p.column).type != column.type)
        clashes.push_back({r, c, p.relation, p.column});
    }
  }
  return clashes;
}

std::vector<int32_t> linkedGroups(const std::vector<Tabla>& relations) {
  const std::size_t n = relations.size();
  std::vector<int32_t> parent(n);
  for (std::size_t i = 0; i < n; ++i)
    parent[i] = static_cast<int32_t>(i);
  const Definitions d = numberDefinitions(relations);
  std::vector<int32_t> holder(d.count, -1);  // the first relation with each definition
  for (std::size_t i = 0; i < n; ++i) {
    for (int32_t def : d.ofColumn[i]) {
      int32_t& first = holder[static_cast<std::size_t>(def)];
      if (first < 0) {
        first = static_cast<int32_t>(i);
        continue;
      }
      const int32_t a = rootOf(parent, first);
      const int32_t b = rootOf(parent, static_cast<int32_t>(i));
      // The smaller root always stays on top, so a group's root is its first relation. With R(a),
      // S(b), T(a, b), T goes under 0 through a, then S goes under 0 through b.
      parent[static_cast<std::size_t>(std::max(a, b))] = std::min(a, b);
    }
  }
  // Links may still stop short of the root, so each is replaced by the root itself.
  for (std::size_t i = 0; i < n; ++i)
    parent[i] = rootOf(parent, static_cast<int32_t>(i));
  return parent;
}

}  // namespace natjoin
