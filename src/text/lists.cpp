/*
 * Counts a list's elements by its commas.
 */
#include "text/lists.h"

#include <algorithm>

#include "text/count_limit.h"

namespace natjoin {

std::size_t countCommas(std::string_view text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), ','));
}

int32_t countElements(std::string_view text) {
  // Clamped before the cast, since larger counts do not fit.
  return static_cast<int32_t>(std::min(countCommas(text), kMaxCount));
}

}  // namespace natjoin
