// Reads the input file into relNumber and tablak and copies every line it
// reads to the output, each followed by a line end.
//
// The first line names the relations (the join line), read without a
// byte-order mark at its start. Then each relation,
// strictly in join-line order, takes the next line whose normalised form is
// longer than its name and begins with it as its header; the non-empty lines
// after the header are its rows, up to an empty line or the end of the input.
// Every other line is ignored. After the last relation has been read, each
// further header for it starts a new block that replaces the earlier one. A
// relation whose block never comes stays in the default state.
//
// What the lines show that their writer may not have meant goes to the
// diagnostics (see input_checks.h); it changes nothing that is read.
#pragma once

#include <cstddef>
#include <istream>

#include "driver/checks/diagnostics.h"
#include "driver/progress.h"
#include "driver/write/line_writer.h"
#include "relation/parallel/pool.h"

namespace natjoin {

enum class ReadStatus {
  ok,
  unreadable,   // the input failed before a single byte could be read
  readError,    // the input failed after some of it had been read
  tooLarge,     // a count exceeds int32_t or the data exceeds the memory available
  lineTooLong,  // a line is longer than the memory available lets one line be
};

// A failed read leaves the system's errno for it in `systemError`, if given;
// a long one shows its `progress`, if given; the plain lines of large
// blocks are cut on the workers of `pool`, if given.
ReadStatus readInput(std::istream& input, LineWriter& output, Diagnostics& diagnostics,
                     int* systemError = nullptr, Progress* progress = nullptr,
                     Pool* pool = nullptr);

}  // namespace natjoin
