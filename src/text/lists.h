// Comma-terminated lists: texts in which every element, the last one too, is
// followed by one comma ("R1,R2,R3,"). Nothing quotes a comma, so no element
// holds one, and the number of elements is the number of commas.
#pragma once

#include <cstdint>
#include <string_view>

namespace natjoin {

// The number of commas in `text`, wherever they stand. A count beyond the
// range of int32_t comes back as INT32_MAX; callers that may see such texts
// check with countCommas.
//   countElements("a,b,c,") == 3;  countElements("a,b") == 1
int32_t countElements(std::string_view text);

// The number of commas in `text`, unbounded.
std::size_t countCommas(std::string_view text);

// Calls visit(element) for the first `n` elements of the list, in order, as
// views into `text`; for fewer when the list holds fewer. Characters after
// the last comma are no element.
template <typename Visit>
void forEachElement(std::string_view text, std::size_t n, Visit visit) {
  std::size_t start = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) return;
    visit(text.substr(start, comma - start));
    start = comma + 1;
  }
}

}  // namespace natjoin
