#include "relation/column_links.h"

#include <string_view>
#include <unordered_map>

#include <algorithm>

namespace natjoin {

namespace {

struct Place {
  int32_t relation, column;
};

// The root of `i`'s group, halving the path on the way.
int32_t rootOf(std::vector<int32_t>& parent, int32_t i) {
  while (parent[static_cast<std::size_t>(i)] != i) {
    int32_t& up = parent[static_cast<std::size_t>(i)];
    up = parent[static_cast<std::size_t>(up)];
    i = up;
  }
  return i;
}

}  // namespace

std::vector<TypeClash> typeClashes(const std::vector<Tabla>& relations) {
  std::vector<TypeClash> clashes;
  std::unordered_map<std::string_view, Place> first;
  for (std::size_t i = 0; i < relations.size(); ++i) {
    const int32_t r = static_cast<int32_t>(i);
    for (int32_t c = 0; c < relations[i].colNumber; ++c) {
      const ColumnName& column = columnAt(relations[i], c);
      const auto found = first.try_emplace(column.name, Place{r, c});
      const Place& p = found.first->second;
      if (found.second || p.relation == r) continue;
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
  std::unordered_map<std::string_view, std::unordered_map<std::string_view, int32_t>> holder;
  for (std::size_t i = 0; i < n; ++i) {
    for (int32_t c = 0; c < relations[i].colNumber; ++c) {
      const ColumnName& column = columnAt(relations[i], c);
      const auto found = holder[column.name].try_emplace(column.type, static_cast<int32_t>(i));
      if (found.second) continue;
      const int32_t a = rootOf(parent, found.first->second);
      const int32_t b = rootOf(parent, static_cast<int32_t>(i));
      parent[static_cast<std::size_t>(std::max(a, b))] = std::min(a, b);
    }
  }
  for (std::size_t i = 0; i < n; ++i)
    parent[i] = rootOf(parent, static_cast<int32_t>(i));
  return parent;
}

}  // namespace natjoin
