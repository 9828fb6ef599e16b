/*
 * Recognises foreign formats by a line's first characters or by its words, keeping no state
 * between calls. Where words matter, wordsOf cuts the line into views and equalIgnoringCase
 * compares them without regard to ASCII case. Views handed back point into the caller's line, so
 * they must not outlive its text.
 */
#include "text/shapes.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "text/slips.h"
#include "text/strings.h"

namespace natjoin {

namespace {

// Commas, semicolons and stars break words too, so "SELECT*FROM R;" gives "SELECT", "FROM" and
// "R".
bool isWordBreak(char c) {
  return c == ' ' || c == '\t' || c == '(' || c == ')' || c == ',' || c == ';' || c == '*';
}

std::vector<std::string_view> wordsOf(std::string_view text) {
  std::vector<std::string_view> out;
  forEachWord(text, isWordBreak, [&](std::string_view word) {
    out.push_back(word);
    return true;
  });
  return out;
}

std::string_view withoutLeadingBlanks(std::string_view line) {
  const std::size_t start = line.find_first_not_of(" \t");
  return start == std::string_view::npos ? std::string_view() : line.substr(start);
}

bool isOneOf(std::string_view word, std::initializer_list<std::string_view> words) {
  return std::any_of(words.begin(), words.end(),
                     [&](std::string_view w) { return equalIgnoringCase(word, w); });
}

}  // namespace

bool isMarkdownRow(std::string_view line) {
  line = withoutLeadingBlanks(line);
  // The search starts at 1 so that the opening bar does not count as the second one.
  return line.size() > 1 && line[0] == '|' && line.find('|', 1) != std::string_view::npos;
}

std::string_view sqlTableName(std::string_view line) {
  const std::vector<std::string_view> w = wordsOf(line);
  if (w.size() < 3 || !equalIgnoringCase(w[0], "create") || !equalIgnoringCase(w[1], "table"))
    return {};
  std::size_t k = 2;
  // More than five words are required because w[5] is read as the name: "CREATE TABLE IF NOT
  // EXISTS t (id INT)" has eight, and k = 5 gives "t".
  if (w.size() > 5 && equalIgnoringCase(w[2], "if") && equalIgnoringCase(w[3], "not") &&
      equalIgnoringCase(w[4], "exists"))
    k = 5;
  std::string_view name = w[k];
  while (!name.empty() && std::string_view("`\"[").find(name.front()) != std::string_view::npos)
    name.remove_prefix(1);
  while (!name.empty() && std::string_view("`\"]").find(name.back()) != std::string_view::npos)
    name.remove_suffix(1);
  return name;
}

JoinLineShape joinLineShape(std::string_view line) {
  bool capitals = false, query = false;
  for (const std::string_view word : wordsOf(line)) {
    capitals = capitals || (equalIgnoringCase(word, "join") && word != "join");
    query = query || isOneOf(word, {"select", "from", "natural", "inner", "where", "using"});
  }
  // A query word wins over capitals: "R NATURAL JOIN S" sets both flags and is reported as sql.
  if (query) return JoinLineShape::sql;
  return capitals ? JoinLineShape::capitals : JoinLineShape::plain;
}

bool looksLikeJoinLine(std::string_view line) {
  line = withoutLeadingBlanks(line);
  // Five bytes at least, since line[4] is read below.
  if (line.size() < 5 || !equalIgnoringCase(line.substr(0, 4), "join")) return false;
  const std::string_view rest = withoutLeadingBlanks(line.substr(4));
  // "joined, 1" fails here: its rest starts with "e", and so does line[4].
  return !rest.empty() && (rest.front() == '(' || line[4] == ' ' || line[4] == '\t');
}

bool isInteger(std::string_view text) {
  // Only one sign is dropped, so "+" and "+-1" are no integers.
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace natjoin
