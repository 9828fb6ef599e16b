#include "driver/checks/shape_checks.h"

#include <algorithm>
#include <unordered_map>

#include "driver/write/writer.h"
#include "text/shapes.h"
#include "text/slip_bytes.h"
#include "text/slips.h"
#include "text/utf8.h"

namespace natjoin {

namespace {

// The most names of a join line, and columns of a header, looked at for
// names given twice: enough for any file written by hand.
constexpr std::size_t kLookedAtNames = 4096;
constexpr std::size_t kLookedAtColumns = 256;

constexpr std::string_view kCrCrLf =
    "the line ends in CR CR LF: one carriage return is read as part of the line end, the other "
    "stays in the line, so no line of the file is empty and no block ends; save it with LF or "
    "CR LF line ends";

bool holdsNul(std::string_view line) {
  return line.find('\0') != std::string_view::npos;
}

// What a line shows of the file's line ends and encoding, wherever it is.
void noteLine(Diagnostics& d, ShapeWatch& s, uint64_t number, std::string_view line) {
  // Most lines hold no byte below a blank and none beyond ASCII.
  if (isAsciiText(line)) return;
  if (!s.nulWarned && (holdsNul(line) || line.substr(0, 2) == "\xFF\xFE")) {
    s.nulWarned = true;
    warn(d, Slip::encoding, number,
         "the line holds NUL bytes: from here on the file is written in UTF-16 (as Windows "
         "PowerShell's >> appends to a file), and its bytes are read one by one; save the whole "
         "file as UTF-8");
  }
  // (In UTF-16 every line end is CR, NUL, LF.)
  if (!s.lineEndsWarned && !s.nulWarned && !line.empty()) {
    const std::size_t cr = line.find('\r');
    if (cr != std::string_view::npos) {
      s.lineEndsWarned = true;
      warn(d, Slip::lineEnds, number,
           cr + 1 == line.size()
               ? std::string(kCrCrLf)
               : "the line holds a carriage return before its end: a line end written as CR "
                 "alone (as old Mac editors write them), so what look like two lines are read "
                 "as one");
    }
  }
  if (s.firstEightBitLine == 0 && !isUtf8(line)) s.firstEightBitLine = number;
  if (s.firstUtf8Line == 0 && holdsWideUtf8(line)) s.firstUtf8Line = number;
}

std::string firstName(std::string_view names) {
  return std::string(names.substr(0, names.find(',')));
}

// Names given twice on the join line: a note each, as joining a relation
// with itself may be meant.
void checkRepeatedNames(Diagnostics& d, std::string_view names) {
  std::unordered_map<std::string_view, std::size_t> seen;
  std::size_t k = 0;
  for (std::size_t at = 0, end;
       k < kLookedAtNames && (end = names.find(',', at)) != std::string_view::npos;
       at = end + 1, ++k) {
    const std::string_view name = names.substr(at, end - at);
    const auto [first, added] = seen.try_emplace(name, k);
    if (added || name.empty() || !counted(d, Slip::repeatedName)) continue;
    d.shown.push_back({Slip::repeatedName, 1,
                       quoted(name) + " is named twice on the join line (relations " +
                           std::to_string(first->second + 1) + " and " + std::to_string(k + 1) +
                           "): each takes a block of its own, in order",
                       true});
  }
}

// The first column before `c` with the name of column `c`, or `c`.
std::size_t earlierNamesake(const std::vector<ColumnName>& columns, std::size_t c) {
  for (std::size_t k = 0; k < c; ++k)
    if (columns[k].name == columns[c].name) return k;
  return c;
}

void checkRepeatedColumns(Diagnostics& d, std::string_view relation, uint64_t number,
                          const std::vector<ColumnName>& columns) {
  for (std::size_t c = 1; c < columns.size() && c < kLookedAtColumns; ++c) {
    const std::string_view name = columns[c].name.view();
    const std::size_t k = name.empty() ? c : earlierNamesake(columns, c);
    if (k == c || !counted(d, Slip::repeatedName)) continue;
    const ColumnName& other = columns[k];
    d.shown.push_back(
        {Slip::repeatedName, number,
         "the header of " + quoted(relation) + " declares column " + quoted(name) +
             " twice (columns " + std::to_string(k + 1) + " and " + std::to_string(c + 1) + "): " +
             (other.type == columns[c].type
                  ? std::string("a row is kept only where the two hold one value")
                  : "of types " + shown(printedType(other.type.view())) + " and " +
                        shown(printedType(columns[c].type.view())) + ", two columns of one name")});
  }
}

// Whether an ignored line after a block could be one of its rows: as many
// values as it has columns, whole numbers in its int columns.
bool looksLikeRowOf(const ShapeWatch& s, std::string_view line) {
  if (!headerLikeName(line).empty() || isBlankLine(line)) return false;
  const std::vector<std::string_view> values = writtenValues(line);
  if (values.size() != s.lastIntColumns.size()) return false;
  bool someInt = false;
  for (std::size_t c = 0; c < values.size(); ++c) {
    if (!s.lastIntColumns[c]) continue;
    if (!values[c].empty() && !isInteger(values[c])) return false;
    someInt = true;
  }
  return values.size() > 1 || someInt;
}

void checkGapRow(ShapeWatch& s, uint64_t number, std::string_view line) {
  if (!s.afterBlock || line.empty()) return;
  if (!looksLikeRowOf(s, line)) {
    s.afterBlock = false;
    return;
  }
  // One record per block: the rows after its end, in gaps or not.
  if (!s.gaps.empty() && s.gaps.back().line > s.lastHeaderLine) {
    ++s.gaps.back().rows;
    return;
  }
  s.gaps.push_back({number, s.lastName, 1});
}

// A join line written in SQL or with join in capitals, or with the ';'
// that ends an SQL statement.
void checkJoinLineWords(Diagnostics& d, std::string_view line, std::string_view names) {
  // The words of a long join line are not all needed to tell its shape.
  switch (joinLineShape(line.substr(0, kLookedAtNames))) {
    case JoinLineShape::sql:
      warn(d, Slip::sqlLine, 1,
           "the join line is written in SQL, which is not read as such: its first name is " +
               quoted(firstName(names)) +
               "; write the relations' names separated by commas, as join(R, S)");
      break;
    case JoinLineShape::capitals:
      warn(d, Slip::sqlLine, 1,
           "the join line writes join in capitals: only \"join\" in small letters is removed, "
           "so its first name is " +
               quoted(firstName(names)));
      break;
    case JoinLineShape::plain:
      if (names.size() > 1 && names[names.size() - 2] == ';')
        warn(d, Slip::sqlLine, 1,
             "the join line ends in ';', which stays in the last relation's name");
      break;
  }
}

// The first value of the row in an int column that is no whole number.
void checkIntValues(Diagnostics& d, std::string_view relation,
                    const std::vector<ColumnName>& columns, uint64_t number, std::string_view line,
                    bool& intWarned) {
  // A row of another count of values shifts the rows, as said elsewhere.
  if (intWarned ||
      static_cast<std::size_t>(std::count(line.begin(), line.end(), ',')) + 1 != columns.size())
    return;
  // The values as written, without a list of them: most rows are looked
  // at once, as a block's first.
  for (std::size_t c = 0, at = 0; c < columns.size(); ++c) {
    const std::size_t comma = std::min(line.find(',', at), line.size());
    std::string_view value = line.substr(at, comma - at);
    at = comma + 1;
    const std::size_t first = value.find_first_not_of(' ');
    if (first == std::string_view::npos) continue;
    value = value.substr(first, value.find_last_not_of(' ') - first + 1);
    // (A value with a quote or a character that cannot be seen is warned
    // of as such.)
    if (columns[c].type.view() != "int" || isInteger(value) || holdsSlipBytes(value)) continue;
    intWarned = true;
    warn(d, Slip::intValues, number,
         "column " + quoted(columns[c].name.view()) + " of " + quoted(relation) +
             " is int, but the row holds " + inDoubleQuotes(value) +
             " there, which is no whole number (values in another order than the header's?)");
    return;
  }
}

}  // namespace

bool checkJoinLineShape(Diagnostics& d, ShapeWatch& s, std::string_view line,
                        std::string_view names) {
  s.joinLine = std::string(line.substr(0, kShownBytes));
  if (holdsNul(line)) {
    s.nulWarned = true;
    warn(d, Slip::encoding, 1,
         "the join line holds NUL bytes: the file is written in UTF-16 without a byte-order "
         "mark, and its bytes are read one by one, so no name or value reads as written; save "
         "it as UTF-8");
    return true;
  }
  const std::size_t cr = line.find('\r');
  if (cr != std::string_view::npos && cr + 1 < line.size()) {
    s.lineEndsWarned = true;
    warn(d, Slip::lineEnds, 1,
         "the lines end in a carriage return alone (as old Mac editors write them): the whole "
         "file is read as one line, the join line; save it with LF or CR LF line ends");
    return true;
  }
  noteLine(d, s, 1, line);
  checkJoinLineWords(d, line, names);
  checkRepeatedNames(d, names);
  return false;
}

void checkHeaderShape(Diagnostics& d, ShapeWatch& s, std::string_view relation, uint64_t number,
                      std::string_view header, const std::vector<ColumnName>& columns) {
  noteLine(d, s, number, header);
  // The same relation again is a second block for the last one; an empty
  // name takes every line after its block as a new one, and the join
  // line's warning says why.
  if (s.blockSeen && relation.data() == s.lastName.data() && !relation.empty())
    warn(d, Slip::secondBlock, number,
         "a second block for " + quoted(relation) + " (the first at line " +
             std::to_string(s.lastHeaderLine) +
             "): it replaces the first, whose rows are not joined (a relation takes one block)");
  checkRepeatedColumns(d, relation, number, columns);
  s.blockSeen = true;
  s.lastName = relation;
  s.lastHeaderLine = number;
  s.lastIntColumns.resize(columns.size());
  for (std::size_t c = 0; c < columns.size(); ++c)
    s.lastIntColumns[c] = columns[c].type.view() == "int";
  s.afterBlock = true;
}

void checkRowShape(Diagnostics& d, ShapeWatch& s, std::string_view relation,
                   const std::vector<ColumnName>& columns, uint64_t number, std::string_view line,
                   bool& intWarned) {
  // A row of digits alone shows no break of shape, and holds whole numbers
  // wherever it is asked to (its blanks are warned of as such); most rows
  // are.
  if (std::all_of(line.begin(), line.end(),
                  [](char c) { return (c >= '0' && c <= '9') || c == ',' || c == ' '; }))
    return;
  noteLine(d, s, number, line);
  if (!s.markdownWarned && isMarkdownRow(line)) {
    s.markdownWarned = true;
    warn(d, Slip::markdown, number,
         "row of " + quoted(relation) +
             " is a line of a Markdown table: '|' separates nothing and stays in the values "
             "(only commas separate them)");
    return;
  }
  checkIntValues(d, relation, columns, number, line, intWarned);
}

bool checkOtherLineShape(Diagnostics& d, ShapeWatch& s, uint64_t number, std::string_view line) {
  noteLine(d, s, number, line);
  checkGapRow(s, number, line);
  if (!s.titleWarned && !s.blockSeen && looksLikeJoinLine(line)) {
    s.titleWarned = true;
    warn(d, Slip::titleLine, 1,
         "the first line is always read as the join line, so " + inDoubleQuotes(s.joinLine) +
             " is, and the join line written on line " + std::to_string(number) +
             " is ignored (a title above the join line?)");
    return true;
  }
  const std::string_view table = sqlTableName(line);
  if (!table.empty()) {
    warn(d, Slip::sqlLine, number,
         "a header written in SQL is not read as one: write it as " + shown(table) +
             "(a int, b char(10)), the relation's name first");
    return true;
  }
  if (!s.markdownWarned && isMarkdownRow(line)) {
    s.markdownWarned = true;
    warn(d, Slip::markdown, number,
         "a line of a Markdown table is ignored: a block is a header such as R(a int, b "
         "char(5)) followed by rows of values separated by commas");
  }
  return false;
}

void finishShapeChecks(Diagnostics& d, ShapeWatch& s) {
  for (const ShapeWatch::Gap& gap : s.gaps) {
    if (!counted(d, Slip::rowsAfterGap)) break;
    d.shown.push_back(
        {Slip::rowsAfterGap, gap.line,
         "the block of " + quoted(gap.relation) + " ended at the empty line above: this line" +
             (gap.rows > 1 ? " and " + std::to_string(gap.rows - 1) + " more" : std::string()) +
             " that look like its rows " + (gap.rows > 1 ? "are" : "is") +
             " ignored (an empty line ends a block, wherever it stands)"});
  }
  if (s.nulWarned || s.firstEightBitLine == 0 || s.firstUtf8Line == 0) return;
  warn(d, Slip::encoding, s.firstEightBitLine,
       "the line is not UTF-8 (an 8-bit encoding, such as Windows-1250 or Latin-1?), while line " +
           std::to_string(s.firstUtf8Line) +
           " is: a letter beyond ASCII is other bytes in the two, so values that look equal do "
           "not meet; save the file in one encoding");
}

}  // namespace natjoin
