#include "driver/checks/input_checks.h"

#include <algorithm>

#include "driver/write/writer.h"
#include "text/invisible.h"
#include "text/strings.h"

namespace natjoin {

namespace {

// The text from `from` on; empty when it is shorter. A value's reading
// keeps one of each two blanks at its edges, so it may be the shorter one.
std::string_view tail(std::string_view text, std::size_t from) {
  // substr throws when its start lies past the end, hence the min: from 30 in a text of 25 bytes
  // gives an empty view.
  return text.substr(std::min(from, text.size()));
}

// The plural is made by adding an s, so the noun must be one that takes it: 1 gives "1 value", 0
// gives "0 values".
std::string counting(uint64_t n, std::string_view thing) {
  return std::to_string(n) + " " + std::string(thing) + (n == 1 ? "" : "s");
}

// Calls visit(name) for each name of a comma-terminated list, in order,
// until it returns false.
template <typename Visit>
void forEachName(std::string_view list, Visit visit) {
  // Each name ends at its comma, so "a,b," visits a and b, "," visits one empty name, and text
  // after the last comma is not visited.
  for (std::size_t at = 0, end; (end = list.find(',', at)) != std::string_view::npos; at = end + 1)
    if (!visit(list.substr(at, end - at))) return;
}

// Counts from 0: for "a,b," and n = 1 the visit of a goes on, leaving n at 0, and the visit of b
// stops there. An n past the end gives the last name, an empty list an empty view.
std::string_view nthName(std::string_view list, int32_t n) {
  std::string_view found;
  forEachName(list, [&](std::string_view name) {
    found = name;
    return n-- > 0;
  });
  return found;
}

// The join line's name whose lower-case form is that of `name`, or empty.
std::string_view findName(InputWatch& w, std::string_view name) {
  // The map is filled at the first lookup and then kept, so checkJoinLine must have stored the
  // names before. try_emplace keeps the earlier of two names that differ only in letter case.
  if (w.byLowerName.empty()) {
    forEachName(w.names, [&](std::string_view n) {
      w.byLowerName.try_emplace(lowerCase(n), n);
      return true;
    });
  }
  const auto found = w.byLowerName.find(lowerCase(name));
  return found == w.byLowerName.end() ? std::string_view() : found->second;
}

std::string nameSlipText(const NameSlip& slip, std::string_view names, bool wholeLineEmpty) {
  // This case goes first because an empty line also counts as an empty name, and the comma advice
  // would not fit it.
  if (wholeLineEmpty) return "the join line is empty: it names one relation, with an empty name";
  if (slip.kind == NameSlip::empty)
    return "relation " + std::to_string(slip.index + 1) +
           " of the join line has an empty name (a comma too many?)";
  return "'join' is removed from " + inDoubleQuotes(slip.written) + ": the relation is named " +
         quoted(nthName(names, slip.index)) + " (only commas separate relations)";
}

std::string columnSlipText(const ColumnSlip& slip, std::string_view relation) {
  const std::string column = quoted(slip.column.name.view()) + " of " + quoted(relation);
  const std::string declared = inDoubleQuotes(slip.declared);
  switch (slip.kind) {
    case ColumnSlip::noType:
      return "column " + column + " has no type: " + declared +
             " is read as one name (the types are int and char(N))";
    case ColumnSlip::unknownType:
      return "column " + column + " is declared " + declared + ": its type " +
             shown(printedType(slip.column.type.view())) + " is neither int nor char(N)";
    case ColumnSlip::renamed:
      break;
  }
  return declared + " in " + quoted(relation) + " is read as column " +
         quoted(slip.column.name.view()) + " of type " +
         shown(printedType(slip.column.type.view())) +
         ": the type rules take \"int\" and \"char\" out of names";
}

// A data line that looks like a relation's header; true when it does.
bool checkHeaderLikeRow(InputWatch& w, const BlockWatch& b, uint64_t number,
                        std::string_view line) {
  const std::string_view name = headerLikeName(line);
  if (name.empty() || findName(w, name).empty()) return false;
  // Past the shown limit the text is not built, but the line still counts as header-like, so
  // checkDataLine leaves out its other checks either way.
  if (!counted(w.diagnostics, Slip::headerLikeRow)) return true;
  std::string text = "line looks like the header of " + quoted(name) + " but is read as a row of " +
                     quoted(b.relation);
  // The block's own name turning up here, after a header line that did not look like one, means an
  // earlier line was probably taken for the header, so that line is shown. This relies on
  // checkHeader having run for the block.
  if (equalIgnoringCase(name, b.relation) && !b.headerLooksLikeOne) {
    text += ": its header was taken from line " + std::to_string(b.headerLine) + " (" +
            inDoubleQuotes(b.keptHeader) + ")";
  } else {
    text += ": only an empty line ends a block";
  }
  w.diagnostics.shown.push_back({Slip::headerLikeRow, number, std::move(text)});
  return true;
}

void noteChangedValues(InputWatch& w, uint64_t number, std::string_view line) {
  ChangedValue first;
  const std::size_t n = changedValues(line, first);
  if (n == 0) return;
  // Tested before the count is raised, so only the first line with changed values is kept for the
  // warning.
  if (w.changedValues == 0) {
    w.firstChangedLine = number;
    w.firstChanged = std::move(first);
  }
  w.changedValues += n;
}

// Counts the values of the line that hold a character that cannot be seen
// and those written in double quotes, keeping the first of each.
void noteOddValues(InputWatch& w, uint64_t number, std::string_view line) {
  for (const std::string_view value : writtenValues(line)) {
    std::size_t where = 0;
    // The count goes up only when the left side holds, and its old value is compared, so 0 marks
    // the first find. The position is not kept; warnInvisible finds it again.
    if (!firstInvisible(value, where).bytes.empty() && w.invisibleValues++ == 0) {
      w.firstInvisibleLine = number;
      w.firstInvisible = std::string(value);
    }
    std::string_view inside;
    if (inQuotes(value, inside) && w.quotedValues++ == 0) {
      w.firstQuotedLine = number;
      w.firstQuoted = std::string(value);
    }
  }
}

// The warning on the values that hold a character that cannot be seen: the
// first such value, escaped, and what the character is and where.
void warnInvisible(InputWatch& w) {
  // The position counts from 0 and the message from 1: a character at 3 is reported at byte 4.
  std::size_t at = 0;
  const Invisible found = firstInvisible(w.firstInvisible, at);
  warn(w.diagnostics, Slip::invisibleInValues, w.firstInvisibleLine,
       counting(w.invisibleValues, "value") + " " + (w.invisibleValues == 1 ? "holds" : "hold") +
           " a character that cannot be seen: line " + std::to_string(w.firstInvisibleLine) + ": " +
           inDoubleQuotes(w.firstInvisible) + " holds " + std::string(found.name) + " (" +
           shown(found.bytes) + ") at byte " + std::to_string(at + 1) +
           ", which is no blank and stays in the value");
}

void warnQuoted(InputWatch& w) {
  const std::string_view value = w.firstQuoted;
  std::string_view inside;
  // Called for the inner text alone; noteOddValues kept this value because the same test held. The
  // value brings its own quotes, so the message uses shown for it and adds none.
  inQuotes(value, inside);
  warn(w.diagnostics, Slip::quotedValues, w.firstQuotedLine,
       counting(w.quotedValues, "value") + " " + (w.quotedValues == 1 ? "is" : "are") +
           " written in double quotes, which stay in the value: line " +
           std::to_string(w.firstQuotedLine) + ": " + shown(value) + " does not equal " +
           shown(inside));
}

// The header line of the block of the first relation of the join line
// named `name`, or 0 when it has none yet.
uint64_t blockLineOf(const InputWatch& w, std::string_view name) {
  std::size_t index = 0, found = SIZE_MAX;
  forEachName(w.names, [&](std::string_view n) {
    if (n == name) found = index;
    ++index;
    return found == SIZE_MAX;
  });
  const std::vector<uint64_t>& lines = w.diagnostics.headerLine;
  return found < lines.size() ? lines[found] : 0;
}

std::string skippedBlockText(InputWatch& w, std::string_view name, std::string_view expected,
                             bool allRead) {
  const std::string start = "block " + quoted(name) + " is skipped: ";
  const std::string_view listed = findName(w, name);
  if (listed.empty()) return start + quoted(name) + " is not in the join line";
  const uint64_t read = blockLineOf(w, name);
  if (listed == name && read > 0)
    return start + quoted(name) + " has its block at line " + std::to_string(read) +
           " already (a relation takes one block; name it twice on the join line to join it "
           "twice)";
  if (listed != name)
    return start + "the join line names " + quoted(listed) + " (letter case differs)";
  if (allRead) return start + "blocks must come in join-line order, and all have been read";
  return start + "blocks must come in join-line order, and the block of " + quoted(expected) +
         " is expected here";
}

// A first row whose values are the names of the block's columns: the first
// line of a file exported with its column names.
// True when it does.
bool checkNamesAsRow(InputWatch& w, const BlockWatch& b, uint64_t number, std::string_view line) {
  if (b.columns == nullptr || b.columns->empty()) return false;
  std::size_t c = 0, at = 0;
  for (; at <= line.size() && c < b.columns->size(); ++c) {
    const std::size_t comma = std::min(line.find(',', at), line.size());
    // Taking blanks out leaves at least half of a value: a value longer than
    // twice the name is no copy of it, and a huge one is not copied.
    const std::string_view name = (*b.columns)[c].name.view();
    if (comma - at > 2 * name.size() + 1) return false;
    if (replaceAll(line.substr(at, comma - at), " ", "") != name) return false;
    at = comma + 1;
  }
  if (c < b.columns->size() || at <= line.size()) return false;
  warn(w.diagnostics, Slip::namesAsRow, number,
       "row of " + quoted(b.relation) +
           " holds the names of its columns (a first line of column names, as exported?): "
           "it is read as a row of values");
  return true;
}

// Declarations with neither name nor type among others: what a comma too
// many leaves. (A header of the name alone declares one such column; its
// rows still read as its writer sees them.)
void checkEmptyColumns(InputWatch& w, const BlockWatch& b, const std::vector<ColumnName>& columns) {
  if (columns.size() < 2) return;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    if (!columns[c].name.empty() || !columns[c].type.empty()) continue;
    if (!counted(w.diagnostics, Slip::emptyColumn)) return;
    w.diagnostics.shown.push_back(
        {Slip::emptyColumn, b.headerLine,
         "the header of " + quoted(b.relation) + " declares column " + std::to_string(c + 1) +
             " with no name and no type (a comma too many?): it takes a value of every row "
             "like the others"});
  }
}

}  // namespace

void checkJoinLine(InputWatch& w, std::string_view line, std::string_view names) {
  w.names = names;
  if (line.substr(0, 2) == "\xFF\xFE" || line.substr(0, 2) == "\xFE\xFF") {
    warn(w.diagnostics, Slip::encoding, 1,
         "the file is written in UTF-16 (it begins with " + escapedBytes(line.substr(0, 2)) +
             "): its bytes are read one by one, so no name or value reads as written; "
             "save it as UTF-8");
    w.shape.nulWarned = true;  // and its line ends are CR, NUL, LF
    return;
  }
  if (checkJoinLineShape(w.diagnostics, w.shape, line, names)) return;
  const bool wholeLineEmpty = names == ",";
  forEachJoinLineSlip(line, [&](const NameSlip& slip) {
    if (counted(w.diagnostics, Slip::joinLineName))
      w.diagnostics.shown.push_back(
          {Slip::joinLineName, 1, nameSlipText(slip, names, wholeLineEmpty)});
  });
}

void checkHeader(InputWatch& w, BlockWatch& b, const std::vector<ColumnName>& columns) {
  checkHeaderShape(w.diagnostics, w.shape, b.relation, b.headerLine, b.header, columns);
  const std::string_view written = headerLikeName(b.header);
  b.headerLooksLikeOne = !written.empty();
  if (!b.headerLooksLikeOne) b.keptHeader = b.header;
  if (b.headerLooksLikeOne && written != b.relation) {
    warn(w.diagnostics, Slip::headerName, b.headerLine,
         "the header of " + quoted(written) + " is read as the header of " + quoted(b.relation) +
             ", whose block is expected here: a header needs only begin with the name");
    return;
  }
  for (const ColumnSlip& slip : columnSlips(b.header, b.relation, columns)) {
    const Slip kind = slip.kind == ColumnSlip::renamed ? Slip::columnName : Slip::columnType;
    if (counted(w.diagnostics, kind))
      w.diagnostics.shown.push_back({kind, b.headerLine, columnSlipText(slip, b.relation)});
  }
  checkEmptyColumns(w, b, columns);
}

void checkDataLine(InputWatch& w, BlockWatch& b, uint64_t number, std::string_view line,
                   std::size_t values, bool innerBlank) {
  if (isBlankLine(line)) {
    b.rowSeen = true;
    if (!b.blankWarned)
      warn(w.diagnostics, Slip::blankLine, number,
           "line of blanks is read as a row of " + quoted(b.relation) +
               ": only an empty line ends a block");
    b.blankWarned = true;
    return;
  }
  if (checkHeaderLikeRow(w, b, number, line)) return;
  // A row of names holds no number, and the warning above says why.
  if (!b.rowSeen && checkNamesAsRow(w, b, number, line)) b.intWarned = true;
  b.rowSeen = true;
  if (b.columns != nullptr)
    checkRowShape(w.diagnostics, w.shape, b.relation, *b.columns, number, line, b.intWarned);
  if (innerBlank) noteChangedValues(w, number, line);
  noteOddValues(w, number, line);
  if (b.countWarned || values == b.colNumber) return;
  b.countWarned = true;
  warn(w.diagnostics, Slip::valueCount, number,
       "row of " + quoted(b.relation) + " has " + counting(values, "value") +
           ", its header declares " + counting(b.colNumber, "column") +
           ": the rows after it shift");
}

void checkOtherLine(InputWatch& w, uint64_t number, std::string_view line,
                    std::string_view expected, bool allRead) {
  if (checkOtherLineShape(w.diagnostics, w.shape, number, line)) return;
  const std::string_view name = headerLikeName(line);
  if (name.empty()) return;
  if (!allRead && w.caseVariantLine == 0 && equalIgnoringCase(name, expected)) {
    w.caseVariantLine = number;
    w.caseVariant = std::string(name);
  }
  if (counted(w.diagnostics, Slip::skippedBlock))
    w.diagnostics.shown.push_back(
        {Slip::skippedBlock, number, skippedBlockText(w, name, expected, allRead)});
}

void checkMissingBlocks(InputWatch& w, std::string_view missing, uint64_t from, uint64_t last) {
  const bool looked = from <= last;
  std::string_view first;
  forEachName(missing, [&](std::string_view name) {
    if (!counted(w.diagnostics, Slip::missingBlock)) return true;
    std::string text = "relation " + quoted(name) + " of the join line has no block: ";
    // Null data, not emptiness, means that no name came before, since a missing relation may
    // itself have an empty name. Only the first missing block was really searched for; the others
    // were waiting behind it.
    if (first.data() == nullptr) {
      first = name;
      text += looked ? "its header was looked for from here to the end of the file"
                     : "the file ends before its header";
      if (w.caseVariantLine > 0)
        text += "; line " + std::to_string(w.caseVariantLine) + " holds a block " +
                quoted(w.caseVariant) + " (letter case differs)";
    } else {
      text += "the header of " + quoted(first) + " was still looked for";
    }
    w.diagnostics.shown.push_back({Slip::missingBlock, looked ? from : last, std::move(text)});
    // Going on past the limit keeps the count complete for the line that tells how many were not
    // shown.
    return true;
  });
}

void finishInputChecks(InputWatch& w) {
  finishShapeChecks(w.diagnostics, w.shape);
  if (w.invisibleValues > 0) warnInvisible(w);
  if (w.quotedValues > 0) warnQuoted(w);
  if (w.changedValues == 0) return;
  // A long value is shown from a little before its first blank, where the
  // two readings part.
  const std::string& written = w.firstChanged.written;
  // (Edge blanks alone may change a value, so it need hold none.)
  const std::size_t blank = std::min(written.find(' '), written.size());
  const std::size_t from = blank > kShownBytes / 2 ? blank - kShownBytes / 4 : 0;
  const std::string cut = from > 0 ? "..." : "";
  warn(w.diagnostics, Slip::blanksInValues, w.firstChangedLine,
       "blanks are removed from " + counting(w.changedValues, "value") + ": line " +
           std::to_string(w.firstChangedLine) + ": " + cut +
           inDoubleQuotes(std::string_view(written).substr(from)) + " is read as " + cut +
           inDoubleQuotes(tail(w.firstChanged.read, from)) +
           (w.firstChanged.read.find(' ') != std::string::npos
                ? " (of a run of blanks, as values padded to line up hold, every second blank "
                  "stays)"
                : ""));
}

}  // namespace natjoin
