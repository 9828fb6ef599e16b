// Writes lines to a stream through a large buffer. The buffer goes to the
// stream only after a complete line, so the file never ends in a partial
// line, and there is no system call per line.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace natjoin {

struct LineWriter {
  std::ostream* out = nullptr;
  std::string buffer;   // callers may append the text of the current line here
  bool failed = false;  // some write or flush did not succeed
};

LineWriter openWriter(std::ostream& out);

// Ends the line being built in `buffer` with a line end.
void endLine(LineWriter& w);

// Writes `text` and a line end.
void writeLine(LineWriter& w, std::string_view text);

// Hands everything buffered to the stream and flushes it. Returns false when
// any write since the writer was opened failed.
bool flushWriter(LineWriter& w);

}  // namespace natjoin
