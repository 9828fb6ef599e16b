// Signs that a line is written in another format than natjoin's: a table
// of Markdown, a declaration or a query in SQL, a join line in capitals.
// The format reads such lines somehow, as rows or as nothing; these
// functions only tell them apart, for the warnings.
#pragma once

#include <string_view>

namespace natjoin {

// A line of a Markdown table: it begins with "|" (blanks before it
// allowed) and holds another "|".
//   isMarkdownRow("| 1 | x |") == true;  isMarkdownRow("1, x|y") == false
bool isMarkdownRow(std::string_view line);

// The table's name of a line "CREATE TABLE name (...)", in any letter case,
// without the quotes, backticks or brackets around it; else empty.
//   sqlTableName("CREATE TABLE `orders` (id INT)") == "orders"
std::string_view sqlTableName(std::string_view line);

// How a join line is written, where it is not a list of names.
enum class JoinLineShape {
  plain,
  sql,       // words of a query: SELECT, FROM, NATURAL JOIN, ...
  capitals,  // the word join in other letter case, which stays in a name
};
//   joinLineShape("R NATURAL JOIN S") == JoinLineShape::sql
//   joinLineShape("JOIN(R, S)") == JoinLineShape::capitals
JoinLineShape joinLineShape(std::string_view line);

// A line that begins with the word join, in any letter case, followed by
// "(" or a blank: a join line.
//   looksLikeJoinLine("join(R, S)") == true;  looksLikeJoinLine("joined, 1") == false
bool looksLikeJoinLine(std::string_view line);

// A whole number: digits, with a sign before them or not.
//   isInteger("-12") == true;  isInteger("1.5") == false
bool isInteger(std::string_view text);

}  // namespace natjoin
