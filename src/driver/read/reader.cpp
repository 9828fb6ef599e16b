#include "driver/read/reader.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "driver/checks/input_checks.h"
#include "driver/memory.h"
#include "driver/progress.h"
#include "driver/read/line_reader.h"
#include "relation/globals.h"
#include "relation/matrix_builder.h"
#include "relation/matrix_morsels.h"
#include "text/columns.h"
#include "text/count_limit.h"
#include "text/invisible.h"
#include "text/lists.h"
#include "text/strings.h"

namespace natjoin {

namespace {

// The join line without blanks, tabs, parentheses and the word "join", as a
// comma-terminated list of the relations' names.
std::string normaliseJoinLine(std::string_view line) {
  return replaceAll(replaceAll(replaceES(line), " ", ""), "join", "");
}

bool isHeaderOf(const std::string& normalised, std::string_view name) {
  return normalised.size() > name.size() && normalised.compare(0, name.size(), name) == 0;
}

// The names of the join line, walked in order: the reader only ever
// expects the next one, so the names are not kept apart.
struct Names {
  std::string list;    // the normalised join line: each name followed by ','
  std::size_t at = 0;  // where the expected name starts
  std::size_t index = 0;
  std::size_t count = 0;
  std::size_t read = 0;  // relations whose block has come

  std::string_view expected() const {
    return std::string_view(list).substr(at, list.find(',', at) - at);
  }
  // The next name becomes the expected one; after the last, it stays.
  void advance() {
    read = std::max(read, index + 1);
    if (index + 1 >= count) return;
    at = list.find(',', at) + 1;
    ++index;
  }
};

// What the reader reads from and writes to.
struct Reading {
  LineReader lines;  // which copies the lines read to the output
  InputWatch watch;
  Progress* progress = nullptr;
  Pool* pool = nullptr;
  std::size_t memory = 0;  // bytes the data may still take
};

// Reads the next line, now and then showing how far the reading has come.
bool nextLine(Reading& r, std::string_view& line) {
  if (r.progress != nullptr && r.lines.lineNumber % kProgressEvery == 0)
    showProgress(*r.progress, Stage::reading, r.lines.bytesRead);
  return nextLine(r.lines, line);
}

// Takes one data line into the matrix and looks it over for slips; false
// when the matrix would be too large.
bool takeDataLine(MatrixBuilder& builder, InputWatch& watch, BlockWatch& b, std::string_view line,
                  uint64_t number) {
  if (!addDataLine(builder, line)) return false;
  if (mayShowSlips(b, line, builder.lineCommas + 1, builder.lineInnerBlank, builder.lineSlipBytes))
    checkDataLine(watch, b, number, line, builder.lineCommas + 1, builder.lineInnerBlank);
  return true;
}

// While the workers cut lines, one of them writes the copy of the lines
// before, another reads the next bytes.
std::vector<std::function<void()>> ahead(Reading& r) {
#if defined(NATJOIN_NO_READ_AHEAD)
  (void)r;
  return {};
#else
  return {[&r] { writeBehind(r.lines); }, [&r] { readAhead(r.lines); }};
#endif
}

// Lines taken one by one after a pass over the read buffer found few plain
// lines: data lines that the checks look at, as lines with a character
// beyond ASCII, would otherwise each be cut twice, in part.
constexpr std::size_t kFewPlainLines = 8;
constexpr int32_t kLinesOneByOne = 64;

// Takes the plain data lines waiting in the read buffer at once (see
// addPlainLines), unless the last pass found few; the lines before them
// have been taken, and the block's first line looked at.
void takePlainLines(Reading& r, BlockWatch& b, MatrixBuilder& builder, std::size_t& rows,
                    int32_t& oneByOne) {
  if (oneByOne > 0) {
    --oneByOne;
    return;
  }
  if (!b.rowSeen) return;
  const std::string_view text = unreadText(r.lines);
  const PlainLines taken = r.pool != nullptr
                               ? addPlainLinesOn(*r.pool, builder, text, kMaxCount - rows, ahead(r))
                               : addPlainLines(builder, text, kMaxCount - rows);
  if (taken.lines < kFewPlainLines) oneByOne = kLinesOneByOne;
  if (taken.lines == 0) return;
  rows += taken.lines;
  passLines(r.lines, taken.bytes, taken.lines);
  if (r.progress != nullptr) showProgress(*r.progress, Stage::reading, r.lines.bytesRead);
}

// Reads the block's data lines into `builder`, up to and with the empty
// line that ends the block; counts them in `rows`.
ReadStatus readDataLines(Reading& r, BlockWatch& b, MatrixBuilder& builder, std::size_t& rows) {
  std::string_view line;
  int32_t oneByOne = 0;  // lines still to take one by one
  for (;;) {
    takePlainLines(r, b, builder, rows, oneByOne);
    if (!nextLine(r, line)) break;
    if (!line.empty() && ++rows > kMaxCount) return ReadStatus::tooLarge;
    copyLine(r.lines);
    if (line.empty()) break;
    if (!takeDataLine(builder, r.watch, b, line, r.lines.lineNumber)) return ReadStatus::tooLarge;
  }
  return ReadStatus::ok;
}

// Reads the data lines after the header into `record`; the header's
// normalised form is `normalised`. The block's memory is taken from the
// reading's.
ReadStatus readBlock(Reading& r, BlockWatch& b, const std::string& normalised, Tabla& record) {
  // The header begins with the name (isHeaderOf), so taking the name's
  // first occurrence out of it is cutting it off, without a copy.
  const std::string_view columnText = std::string_view(normalised).substr(b.relation.size());
  if (countCommas(columnText) > kMaxCount) return ReadStatus::tooLarge;
  const int32_t colNumber = countElements(columnText);
  std::vector<ColumnName> columns = fillColumnNames(columnText, colNumber);
  b.colNumber = static_cast<std::size_t>(colNumber);
  b.columns = &columns;
  checkHeader(r.watch, b, columns);
  MatrixBuilder builder = startMatrix(colNumber, r.memory);
  std::size_t rows = 0;
  const ReadStatus status = readDataLines(r, b, builder, rows);
  if (status != ReadStatus::ok) return status;
  if (!finishMatrix(builder, static_cast<int32_t>(rows))) return ReadStatus::tooLarge;
  b.columns = nullptr;
  record = makeRelation(ShortText(b.relation), std::move(columns), std::move(builder.matrix));
  r.memory -= std::min(r.memory, record.matrix->text.capacity() + record.matrix->rows.bytes());
  return ReadStatus::ok;
}

// Relations without a block have no header line: the array reaches as far
// as the last relation read, so a long join line costs nothing here.
void noteHeaderLine(Diagnostics& d, std::size_t relation, uint64_t line) {
  if (d.headerLine.size() <= relation) d.headerLine.resize(relation + 1, 0);
  d.headerLine[relation] = line;
}

// Sets relNumber and tablak from the join line; the names come back.
ReadStatus startRelations(std::string_view joinLine, Names& names, std::size_t& memory) {
  names.list = normaliseJoinLine(joinLine);
  names.count = countCommas(names.list);
  if (names.count > kMaxCount || names.count > memory / sizeof(Tabla)) return ReadStatus::tooLarge;
  memory -= names.count * sizeof(Tabla);
  relNumber = static_cast<int32_t>(names.count);
  tablak.assign(names.count, Tabla());
  return ReadStatus::ok;
}

ReadStatus endStatus(const LineReader& lines) {
  if (lines.tooLong) return ReadStatus::lineTooLong;
  if (!lines.failed) return ReadStatus::ok;
  return lines.bytesRead == 0 ? ReadStatus::unreadable : ReadStatus::readError;
}

// Reads the lines after the join line: the blocks and the lines around them.
ReadStatus readBlocks(Reading& r, Names& names) {
  std::string_view line;
  uint64_t lookingFrom = r.lines.lineNumber + 1;  // where the expected header was first looked for
  while (nextLine(r, line)) {
    copyLine(r.lines);
    const std::string normalised = replaceES(line);
    if (!isHeaderOf(normalised, names.expected())) {
      checkOtherLine(r.watch, r.lines.lineNumber, line, names.expected(),
                     names.read == names.count);
      continue;
    }
    BlockWatch block{names.expected(), r.lines.lineNumber, line};
    noteHeaderLine(r.watch.diagnostics, names.index, r.lines.lineNumber);
    const ReadStatus status = readBlock(r, block, normalised, tablak[names.index]);
    if (status != ReadStatus::ok) return status;
    names.advance();
    r.watch.caseVariantLine = 0;
    lookingFrom = r.lines.lineNumber + 1;
  }
  if (names.read < names.count && !r.lines.failed)
    checkMissingBlocks(r.watch, std::string_view(names.list).substr(names.at), lookingFrom,
                       r.lines.lineNumber);
  finishInputChecks(r.watch);
  return ReadStatus::ok;
}

ReadStatus readJoinLineAndBlocks(Reading& r) {
  std::string_view line;
  const bool hasJoinLine = nextLine(r.lines, line);
  if (hasJoinLine) copyLine(r.lines);
  // A byte-order mark before the first line is the editor's, not a part of
  // the first relation's name; the copy keeps it.
  const std::string_view joinLine = hasJoinLine ? withoutByteOrderMark(line) : std::string_view();
  Names names;
  r.memory = availableMemory();
  ReadStatus status = startRelations(joinLine, names, r.memory);
  if (status != ReadStatus::ok) return status;
  checkJoinLine(r.watch, joinLine, names.list);
  return readBlocks(r, names);
}

}  // namespace

ReadStatus readInput(std::istream& input, LineWriter& output, Diagnostics& diagnostics,
                     int* systemError, Progress* progress, Pool* pool) {
  Reading r{openLines(input, &output), InputWatch(diagnostics), progress, pool};
  ReadStatus status;
  try {
    status = readJoinLineAndBlocks(r);
  } catch (...) {
    flushCopy(r.lines);  // the copy holds every line read, whatever stopped the reading
    throw;
  }
  flushCopy(r.lines);
  if (systemError != nullptr) *systemError = r.lines.error;
  return status == ReadStatus::ok ? endStatus(r.lines) : status;
}

}  // namespace natjoin
