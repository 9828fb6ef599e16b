// Fuzz target: the whole run (read, join, write) on arbitrary bytes, in
// memory, on a pool of several workers with morsels of two rows, so that
// small inputs cross morsel, round and region boundaries on every parallel
// path. Checks what must hold for every input: the output begins with the
// input copy, a result section follows with its schema line, and the
// indexed join equals the literal one whenever the product is small.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "relation/globals.h"
#include "support/index_join.h"
#include "support/product_join.h"
#include "support/run_in_memory.h"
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

void compareWithLiteralJoin(Pool& pool) {
  if (!smallProduct()) return;
  const Tabla literal = productJoin(tablak);
  const Tabla result = indexJoin(tablak, &pool).relation;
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
  static Pool pool(3, 2);
  const std::string input(reinterpret_cast<const char*>(data), size);
  // Results are streamed, so a huge one would only cost time here.
  const RunInMemory run = runInMemory(input, pool, 4096);
  require(run.read);
  if (run.joined) compareWithLiteralJoin(pool);
  // What a warning quotes is safe on a terminal, whatever the input.
  const std::string& printed = run.warnings;
  require(isUtf8(printed) && std::none_of(printed.begin(), printed.end(), [](char c) {
            return (static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7f;
          }));
  const std::string copy = inputCopy(input);
  require(run.output.compare(0, copy.size(), copy) == 0);
  const std::string rest = run.output.substr(copy.size());
  require(rest.empty() || rest.compare(0, 8, "result( ") == 0);
  return 0;
}
