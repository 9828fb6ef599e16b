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

bool isHeaderOf(const std::string& normalised, const std::string& name) {
  return normalised.size() > name.size() && normalised.compare(0, name.size(), name) == 0;
}

// Reads the data lines after a header into `record`, within `memory` bytes,
// which it reduces by what the block keeps; the header's normalised form is
// `normalised`.
ReadStatus readBlock(LineReader& lines, LineWriter& output, const std::string& name,
                     const std::string& normalised, Tabla& record, std::size_t& memory) {
  const std::string columnText = replaceFirst(normalised, name, "");
  if (countCommas(columnText) > kMaxCount) return ReadStatus::tooLarge;
  const int32_t colNumber = countElements(columnText);
  auto columns =
      std::make_shared<const std::vector<ColumnName>>(fillColumnNames(columnText, colNumber));
  MatrixBuilder builder = startMatrix(colNumber, memory, unreadBytes(lines));
  std::size_t rows = 0;
  std::string_view line;
  while (nextLine(lines, line)) {
    writeLine(output, line);
    if (line.empty()) break;
    if (++rows > kMaxCount || !addDataLine(builder, line)) return ReadStatus::tooLarge;
  }
  if (!finishMatrix(builder, static_cast<int32_t>(rows))) return ReadStatus::tooLarge;
  record.name = name;
  record.colNumber = colNumber;
  record.rowNumber = static_cast<int32_t>(rows);
  record.columns = std::move(columns);
  record.matrix = std::make_shared<const Matrix>(std::move(builder.matrix));
  memory -= std::min(
      memory, record.matrix->text.size() + record.matrix->rowEnd.size() * sizeof(std::size_t));
  return ReadStatus::ok;
}

// Sets relNumber and tablak from the join line; the names come back.
ReadStatus startRelations(std::string_view joinLine, std::vector<std::string>& names,
                          std::size_t& memory) {
  const std::string normalised = normaliseJoinLine(joinLine);
  const std::size_t count = countCommas(normalised);
  if (count > kMaxCount || count > memory / (sizeof(Tabla) + sizeof(std::string)))
    return ReadStatus::tooLarge;
  memory -= count * (sizeof(Tabla) + sizeof(std::string));
  relNumber = static_cast<int32_t>(count);
  names = fillTomb(normalised, relNumber);
  tablak.assign(count, Tabla());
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
  std::vector<std::string> names;
  std::size_t memory = availableMemory();
  ReadStatus status = startRelations(hasJoinLine ? line : std::string_view(), names, memory);
  std::size_t expected = 0;
  while (status == ReadStatus::ok && nextLine(lines, line)) {
    writeLine(output, line);
    const std::string normalised = replaceES(line);
    if (!isHeaderOf(normalised, names[expected])) continue;
    status = readBlock(lines, output, names[expected], normalised, tablak[expected], memory);
    // After the last relation the expected one stays the last.
    if (expected + 1 < names.size()) ++expected;
  }
  return status == ReadStatus::ok ? endStatus(lines) : status;
}

}  // namespace natjoin
