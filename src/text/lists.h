// Comma-terminated lists: texts in which every element, the last one too, is
// followed by one comma ("R1,R2,R3,"). Nothing quotes a comma, so no element
// holds one, and the number of elements is the number of commas.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// The first `n` elements of the list, as views into `text`; fewer when the
// list holds fewer. Characters after the last comma are no element.
//   listElements("a,,b,", 9) == {"a", "", "b"}
std::vector<std::string_view> listElements(std::string_view text, std::size_t n);

// The first `n` elements of the list, in order; entries the list does not
// fill stay empty, elements after the n-th are not read. A negative `n` gives
// no entries.
//   fillTomb("R1,R2,", 4) == {"R1", "R2", "", ""}
std::vector<std::string> fillTomb(std::string_view text, int32_t n);

// Row `r` of a relation whose cells all follow one another in `data`, each
// ended by a comma, `n` to a row. Blanks are first removed from the whole
// text by the scan rule of replaceAll. The row is the cells ended by the
// commas numbered n*r+1 to n*(r+1), counting from 1; missing cells are empty
// and characters after the last comma never form a cell.
//   fillMatrix("1,x,2,y,", 2, 1) == {"2", "y"};  fillMatrix("1,x,2", 2, 1) == {"", ""}
// Each call scans the whole text: it is the definition of the row rules, and
// the reader builds all rows at once with MatrixBuilder instead.
std::vector<std::string> fillMatrix(std::string_view data, int32_t n, int32_t r);

}  // namespace natjoin
