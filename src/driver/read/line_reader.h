// Reads a stream line by line through a large buffer.
//
// A line is the text up to a line end or, for a last line without one, up
// to the end of the input; an input that ends with a line end has no further
// empty line. One carriage return at the end of a line is dropped, so files
// saved with CR LF line ends read as the same lines.
//
// A line is read within a budget: a line longer than it ends the input,
// with `tooLong` set, before the buffer that holds it passes the budget.
// The buffer grows without its earlier bytes being held twice, and holds
// in memory little more than the bytes it has read.
//
// The reader can copy the lines it hands out to a LineWriter, each line
// followed by a line end. Lines that stand in the input exactly so (most
// of them) are copied from the buffer in large pieces, not one by one.
//
// While other threads work on the lines of the buffer, two more may write
// the copy left from the buffer before (writeBehind) and read the next
// bytes into another buffer (readAhead), which the next refill takes in
// place of a read. The lines, the copy and the failures are the same
// whether or not they are called.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <istream>
#include <memory>
#include <string_view>

#include "driver/write/line_writer.h"

namespace natjoin {

struct FreeBytes {
  void operator()(char* bytes) const { std::free(bytes); }
};

// What one read from the stream met.
struct StreamRead {
  std::size_t bytes = 0;
  bool ended = false;  // nothing more to come
  bool bad = false;    // the stream failed
  int error = 0;       // errno of the failure
};

// A buffer of the reader's beside the one it hands lines out from.
struct SpareBuffer {
  std::unique_ptr<char, FreeBytes> bytes;
  std::size_t capacity = 0;
  std::size_t from = 0;  // bytes [from, to) are held for the reader
  std::size_t to = 0;
};

struct LineReader {
  std::istream* in = nullptr;
  std::unique_ptr<char, FreeBytes> buffer;
  std::size_t capacity = 0;  // bytes of buffer
  std::size_t budget = 0;    // the most that capacity may grow to
  std::size_t begin = 0;     // unread bytes are buffer[begin, end)
  std::size_t end = 0;
  bool atEnd = false;       // the stream has nothing more to give
  bool failed = false;      // the stream reported an error before its end
  bool tooLong = false;     // a line passed the budget; no line was handed out after it
  uint64_t bytesRead = 0;   // bytes taken from the stream so far
  uint64_t lineNumber = 0;  // lines handed out so far: the last one's number
  int error = 0;            // errno of the failure, when the system gave one
  // The last line handed out: buffer[lastBegin, lastBegin + lastSize), and
  // whether a line end follows it there with no carriage return dropped.
  std::size_t lastBegin = 0;
  std::size_t lastSize = 0;
  bool lastAsWritten = false;
  // The copy: buffer[copyFrom, copyTo) holds lines copied but not yet
  // handed to `copy`.
  LineWriter* copy = nullptr;
  std::size_t copyFrom = 0;
  std::size_t copyTo = 0;
  // Beside the buffer: `behind` holds lines copied but not yet handed to
  // `copy`, from before the last refill; `ahead`, while `aheadPending`,
  // bytes read ahead that a refill takes in place of a read, and
  // `aheadMet` what that read met.
  SpareBuffer behind;
  SpareBuffer ahead;
  bool aheadPending = false;
  StreamRead aheadMet;
};

// Reads `in`; copies to `copy`, when given, the lines passed to copyLine.
// The budget is half the memory available, as the relation read takes
// another copy of a line's bytes; or `budget` bytes, when given.
LineReader openLines(std::istream& in, LineWriter* copy = nullptr, std::size_t budget = 0);

// The next line, valid until the next call; false once the input has ended,
// failed (`failed`) or come to a line longer than the budget (`tooLong`).
bool nextLine(LineReader& reader, std::string_view& line);

// Copies the last line handed out, and a line end, to the reader's copy.
void copyLine(LineReader& reader);

// The bytes read and not yet handed out: whole lines, then perhaps the
// start of one. Valid until the next call that reads.
std::string_view unreadText(const LineReader& reader);

// Passes over the next `lines` lines, the first `bytes` bytes of
// unreadText with their line ends, and copies them as they stand: for
// lines taken straight from unreadText, none of which ends in a carriage
// return.
void passLines(LineReader& reader, std::size_t bytes, uint64_t lines);

// Hands the lines copied so far to the copy's writer; done before the
// buffer moves, and once the caller has copied its last line.
void flushCopy(LineReader& reader);

// The two below may each run on a thread of its own, both at once, while
// others read the buffer's unread text, as long as nothing else calls the
// reader or writes to its copy meanwhile.

// Writes the copy left from the buffer before the last refill.
void writeBehind(LineReader& reader);

// Reads the next bytes of the input ahead, unless the input has ended or
// bytes read ahead still wait.
void readAhead(LineReader& reader);

}  // namespace natjoin
