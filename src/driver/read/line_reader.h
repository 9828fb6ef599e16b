// Reads a stream line by line through a large buffer.
//
// A line is the text up to a line end or, for a last line without one, up
// to the end of the input; an input that ends with a line end has no further
// empty line. One carriage return at the end of a line is dropped, so files
// saved with CR LF line ends read as the same lines.
#pragma once

#include <cstdint>
#include <istream>
#include <string_view>
#include <vector>

namespace natjoin {

struct LineReader {
  std::istream* in = nullptr;
  std::vector<char> buffer;
  std::size_t begin = 0;  // unread bytes are buffer[begin, end)
  std::size_t end = 0;
  bool atEnd = false;       // the stream has nothing more to give
  bool failed = false;      // the stream reported an error before its end
  uint64_t bytesRead = 0;   // bytes taken from the stream so far
  uint64_t lineNumber = 0;  // lines handed out so far: the last one's number
  int error = 0;            // errno of the failure, when the system gave one
};

LineReader openLines(std::istream& in);

// The next line, valid until the next call; false once the input has ended
// or failed (`failed` tells which).
bool nextLine(LineReader& reader, std::string_view& line);

}  // namespace natjoin
