/*
 * Sorts a group through row indices, so its flat array of starts is sized once and never
 * rearranged.
 */
#include "relation/join/order/product_order.h"

#include <algorithm>
#include <numeric>

namespace natjoin {

void reserveGroup(GroupRows& group, std::size_t width, uint64_t rows) {
  group.width = width;
  group.starts.reserve(static_cast<std::size_t>(rows) * width);
  group.order.reserve(static_cast<std::size_t>(rows));
}

const std::vector<uint32_t>& sortGroup(GroupRows& group) {
  // Width 0 must not reach the division; such a group counts as empty.
  const std::size_t rows = group.width == 0 ? 0 : group.starts.size() / group.width;
  group.order.resize(rows);
  std::iota(group.order.begin(), group.order.end(), 0u);
  const RowStart* starts = group.starts.data();
  const std::size_t width = group.width;
  // The first differing start decides: with width 2, rows {5, 2} and {3, 9} give order 1, 0.
  std::sort(group.order.begin(), group.order.end(), [=](uint32_t a, uint32_t b) {
    return std::lexicographical_compare(starts + a * width, starts + (a + 1) * width,
                                        starts + b * width, starts + (b + 1) * width);
  });
  return group.order;
}

}  // namespace natjoin
