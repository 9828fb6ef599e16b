// Writes lines to a stream through a buffer of fixed size. The buffer goes
// to the stream after complete lines, so that a line shorter than the
// buffer reaches the file whole or not at all, and there is no system call
// per line. A longer line passes through in pieces, so memory stays bounded
// whatever the lines' length.
#pragma once

#include <memory>
#include <ostream>
#include <string_view>

namespace natjoin {

struct LineWriter {
  std::ostream* out = nullptr;
  std::unique_ptr<char[]> data;  // data[0, size) is not yet handed to the stream
  std::size_t size = 0;
  std::size_t capacity = 0;
  std::size_t complete = 0;  // data[0, complete) holds whole lines
  bool failed = false;       // some write or flush did not succeed
  int error = 0;             // errno of the first failure, when the system gave one
};

// The most bytes that room() hands out at once, unless the writer was
// opened with another capacity.
constexpr std::size_t kWriterCapacity = std::size_t{1} << 20;

// A writer to `out` whose buffer holds `capacity` bytes; it hands its whole
// lines to the stream once they fill half of it.
LineWriter openWriter(std::ostream& out, std::size_t capacity = kWriterCapacity);

// Room for `n` (at most the writer's capacity) more bytes of the current line;
// the caller writes them at the returned place and then moves `size` past
// what it wrote, or calls endLines.
char* room(LineWriter& w, std::size_t n);

// Moves `size` past `n` bytes that the caller wrote at room() and that end
// with a line end: they are whole lines.
void endLines(LineWriter& w, std::size_t n);

// Appends text to the current line.
void append(LineWriter& w, std::string_view text);

// Ends the current line with a line end.
void endLine(LineWriter& w);

// Writes `text` and a line end.
void writeLine(LineWriter& w, std::string_view text);

// Writes `lines`: whole lines, each with its line end.
void writeLines(LineWriter& w, std::string_view lines);

// Hands the whole lines buffered to the stream and flushes it; a line not
// yet ended stays behind. Returns false when any write since the writer was
// opened failed.
bool flushWriter(LineWriter& w);

}  // namespace natjoin
