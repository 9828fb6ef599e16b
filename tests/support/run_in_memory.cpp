/*
 * Clears the global relation state that an earlier run left, reads the input, then runs the
 * checks, the join and the writing of the result through one LineWriter. When the read fails,
 * everything between it and the flush is skipped. The writer is flushed before its string is
 * taken, and the warnings are printed only after the last check.
 */
#include "support/run_in_memory.h"

#include <sstream>

#include "driver/checks/diagnostics.h"
#include "driver/checks/join_checks.h"
#include "driver/checks/key_checks.h"
#include "driver/read/reader.h"
#include "driver/write/line_writer.h"
#include "driver/write/writer.h"
#include "relation/globals.h"
#include "relation/join/join.h"

namespace natjoin {

RunInMemory runInMemory(const std::string& input, Pool& pool, uint64_t mostRows) {
  relNumber = 0;
  tablak.clear();
  result = Tabla();
  std::istringstream in(input);
  std::ostringstream out;
  LineWriter writer = openWriter(out);
  Diagnostics diagnostics;
  RunInMemory run;
  run.read = readInput(in, writer, diagnostics, nullptr, nullptr, &pool) == ReadStatus::ok;
  if (run.read) {
    checkColumnTypes(diagnostics, tablak);
    checkEmptyRelations(diagnostics, tablak);
    checkNearMisses(diagnostics, tablak);
    std::unique_ptr<PreparedJoin> join;
    // A join without `input` has no bound to test and passes; `join` itself must be tested first.
    const auto small = [&] { return !join->input || boundRows(*join->input) <= mostRows; };
    if (execJoin(join, pool) == JoinStatus::ok && join && small()) {
      checkProducts(diagnostics, tablak, writeResult(writer, join.get(), pool));
      run.joined = true;
    }
  }
  flushWriter(writer);
  std::ostringstream warnings;
  printDiagnostics(diagnostics, "in.txt", warnings);
  run.output = out.str();
  run.warnings = warnings.str();
  return run;
}

}  // namespace natjoin
