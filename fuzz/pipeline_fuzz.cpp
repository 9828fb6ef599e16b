// Fuzz target: the whole run (read, join, write) on arbitrary bytes, in
// memory. Checks what must hold for every input: the output begins with the
// input copy, a result section follows with its schema line, and the
// indexed join equals the literal one whenever the product is small.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "driver/checks/diagnostics.h"
#include "driver/checks/join_checks.h"
#include "driver/checks/key_checks.h"
#include "driver/read/reader.h"
#include "driver/write/line_writer.h"
#include "driver/write/writer.h"
#include "relation/globals.h"
#include "relation/join/join.h"
#include "support/index_join.h"
#include "support/product_join.h"
#include "text/utf8.h"

namespace {

using namespace natjoin;

// The input copy: every line, one carriage return dropped from its end,
// followed by a line end.
std::string inputCopy(const std::string& input) {
  std::string copy;
  std::size_t start = 0;
  while (start < input.size()) {
    std::size_t end = input.find('\n', start);
    if (end == std::string::npos) end = input.size();
    std::size_t length = end - start;
    if (length > 0 && input[start + length - 1] == '\r') --length;
    copy.append(input, start, length).push_back('\n');
    start = end + 1;
  }
  return copy;
}

void require(bool condition) {
  if (!condition) std::abort();
}

// The literal join copies the whole product per removed row and column, so
// it is the reference only when every product it forms on the way is small.
bool smallProduct() {
  uint64_t rows = 1, columns = 0;
  for (const Tabla& t : tablak) {
    rows = std::min<uint64_t>(rows * static_cast<uint64_t>(t.rowNumber), 1 << 20);
    columns += static_cast<uint64_t>(t.colNumber);
    if (rows > 256) return false;
  }
  return columns <= 16;
}

void compareWithLiteralJoin() {
  if (!smallProduct()) return;
  const Tabla literal = productJoin(tablak);
  const Tabla result = indexJoin(tablak).relation;
  require(literal.colNumber == result.colNumber && literal.rowNumber == result.rowNumber);
  Cells a, b;
  for (int32_t c = 0; c < literal.colNumber; ++c)
    require(columnAt(literal, c) == columnAt(result, c));
  for (int32_t r = 0; r < literal.rowNumber; ++r) {
    cellsAt(literal, r, a);
    cellsAt(result, r, b);
    require(a == b);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  relNumber = 0;
  tablak.clear();
  result = Tabla();
  std::istringstream in(input);
  std::ostringstream out;
  LineWriter writer = openWriter(out);
  Diagnostics diagnostics;
  const ReadStatus read = readInput(in, writer, diagnostics);
  require(read == ReadStatus::ok);
  checkColumnTypes(diagnostics, tablak);
  checkNearMisses(diagnostics, tablak);
  // Results are streamed, so a huge one would only cost time here.
  std::unique_ptr<PreparedJoin> join;
  const auto small = [&] { return !join->input || boundRows(*join->input) <= 4096; };
  if (execJoin(join) == JoinStatus::ok && join && small()) {
    compareWithLiteralJoin();
    checkProducts(diagnostics, tablak, writeResult(writer, join.get()));
  }
  std::ostringstream warnings;
  printDiagnostics(diagnostics, "in.txt", warnings);
  // What a warning quotes is safe on a terminal, whatever the input.
  const std::string printed = warnings.str();
  require(isUtf8(printed) && std::none_of(printed.begin(), printed.end(), [](char c) {
            return (static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7f;
          }));
  require(flushWriter(writer));
  const std::string output = out.str();
  const std::string copy = inputCopy(input);
  require(output.compare(0, copy.size(), copy) == 0);
  const std::string rest = output.substr(copy.size());
  require(rest.empty() || rest.compare(0, 8, "result( ") == 0);
  return 0;
}
