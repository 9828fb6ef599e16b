#include "driver/reader.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "driver/line_reader.h"
#include "driver/memory.h"
#include "relation/globals.h"
#include "relation/matrix_builder.h"
#include "text/columns.h"
#include "text/lists.h"
#include "text/strings.h"

namespace natjoin {

namespace {

constexpr std::size_t kMaxCount = std::numeric_limits<int32_t>::max();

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

  std::string_view expected() const {
    return std::string_view(list).substr(at, list.find(',', at) - at);
  }
  // The next name becomes the expected one; after the last, it stays.
  void advance() {
    if (index + 1 >= count) return;
    at = list.find(',', at) + 1;
    ++index;
  }
};

// Reads the data lines after a header into `record`, within `memory` bytes,
// which it reduces by what the block keeps; the header's normalised form is
// `normalised`.
ReadStatus readBlock(LineReader& lines, LineWriter& output, std::string_view name,
                     const std::string& normalised, Tabla& record, std::size_t& memory) {
  const std::string columnText = replaceFirst(normalised, name, "");
  if (countCommas(columnText) > kMaxCount) return ReadStatus::tooLarge;
  const int32_t colNumber = countElements(columnText);
  std::vector<ColumnName> columns = fillColumnNames(columnText, colNumber);
  MatrixBuilder builder = startMatrix(colNumber, memory);
  std::size_t rows = 0;
  std::string_view line;
  while (nextLine(lines, line)) {
    writeLine(output, line);
    if (line.empty()) break;
    if (++rows > kMaxCount || !addDataLine(builder, line)) return ReadStatus::tooLarge;
  }
  if (!finishMatrix(builder, static_cast<int32_t>(rows))) return ReadStatus::tooLarge;
  record = makeRelation(std::string(name), std::move(columns), std::move(builder.matrix));
  memory -= std::min(memory, record.matrix->text.capacity() +
                                 record.matrix->rowEnd.capacity() * sizeof(std::size_t));
  return ReadStatus::ok;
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
  if (!lines.failed) return ReadStatus::ok;
  return lines.bytesRead == 0 ? ReadStatus::unreadable : ReadStatus::readError;
}

}  // namespace

ReadStatus readInput(std::istream& input, LineWriter& output) {
  LineReader lines = openLines(input);
  std::string_view line;
  const bool hasJoinLine = nextLine(lines, line);
  if (hasJoinLine) writeLine(output, line);
  Names names;
  std::size_t memory = availableMemory();
  ReadStatus status = startRelations(hasJoinLine ? line : std::string_view(), names, memory);
  while (status == ReadStatus::ok && nextLine(lines, line)) {
    writeLine(output, line);
    const std::string normalised = replaceES(line);
    if (!isHeaderOf(normalised, names.expected())) continue;
    status = readBlock(lines, output, names.expected(), normalised, tablak[names.index], memory);
    names.advance();
  }
  return status == ReadStatus::ok ? endStatus(lines) : status;
}

}  // namespace natjoin
