// The most relations, columns, rows or result rows that one run counts:
// every count is an int32_t. An input or result beyond it is refused, not
// cut.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

namespace natjoin {

constexpr std::size_t kMaxCount = std::numeric_limits<int32_t>::max();

}  // namespace natjoin
