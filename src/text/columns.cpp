/*
 * Cuts a header's column list into records, finding each element's type first and taking the name
 * from what remains once that text is removed.
 */
#include "text/columns.h"

#include <algorithm>

#include "text/lists.h"
#include "text/strings.h"

namespace natjoin {

std::string findType(std::string_view element) {
  // "char" is tried before "int", so "printchar5" gives the type "char5" although "int" stands
  // earlier.
  if (isContain(element, "char")) return std::string(element.substr(element.find("char")));
  if (isContain(element, "int")) return "int";
  return "";
}

namespace {

ColumnName parseColumn(std::string_view element) {
  const std::string type = findType(element);
  const std::string name = replaceAll(element, type, "");
  return ColumnName{replaceAll(name, " ", ""), type};
}

}  // namespace

std::vector<ColumnName> fillColumnNames(std::string_view text, int32_t n) {
  std::vector<ColumnName> columns(static_cast<std::size_t>(std::max<int32_t>(n, 0)));
  const std::string normalised = replaceES(text);
  std::size_t k = 0;
  // At most columns.size() visits happen, so k stays in range.
  forEachElement(normalised, columns.size(),
                 [&](std::string_view element) { columns[k++] = parseColumn(element); });
  return columns;
}

}  // namespace natjoin
