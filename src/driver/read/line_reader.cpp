#include "driver/read/line_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace natjoin {

namespace {

constexpr std::size_t kFirstChunk = 1 << 12;
constexpr std::size_t kChunk = 1 << 20;

// A read that fails part-way loses its byte count inside the stream, so
// whether anything was read is told by the stream's position as well.
void noteFailure(LineReader& r) {
  r.failed = true;
  r.error = errno;
  r.in->clear();
  const std::streamoff position = r.in->tellg();
  if (position > 0) r.bytesRead = std::max<uint64_t>(r.bytesRead, static_cast<uint64_t>(position));
  r.in->setstate(std::ios::badbit);
}

// Moves the unread bytes to the front, grows the buffer when they fill it,
// and reads more. Returns false when nothing more could be read.
bool refill(LineReader& r) {
  flushCopy(r);
  std::memmove(r.buffer.data(), r.buffer.data() + r.begin, r.end - r.begin);
  r.end -= r.begin;
  r.begin = 0;
  // Reads grow to kChunk bytes; a line longer than the buffer grows it further.
  if (r.end == r.buffer.size() || r.buffer.size() < kChunk) r.buffer.resize(2 * r.buffer.size());
  r.in->read(r.buffer.data() + r.end, static_cast<std::streamsize>(r.buffer.size() - r.end));
  const std::size_t got = static_cast<std::size_t>(r.in->gcount());
  r.end += got;
  r.bytesRead += got;
  if (r.in->bad()) noteFailure(r);
  if (got == 0 || !*r.in) r.atEnd = true;
  return got > 0;
}

// Hands out buffer[begin, begin + size) as the next line, without one
// carriage return at its end; `ended` when a line end follows it.
std::string_view handOut(LineReader& r, std::size_t begin, std::size_t size, bool ended) {
  const char* data = r.buffer.data() + begin;
  const bool carriageReturn = size > 0 && data[size - 1] == '\r';
  r.lastBegin = begin;
  r.lastSize = size - carriageReturn;
  r.lastAsWritten = ended && !carriageReturn;
  ++r.lineNumber;
  return std::string_view(data, r.lastSize);
}

}  // namespace

LineReader openLines(std::istream& in, LineWriter* copy) {
  LineReader r;
  r.in = &in;
  r.copy = copy;
  r.buffer.resize(kFirstChunk);
  return r;
}

bool nextLine(LineReader& r, std::string_view& line) {
  std::size_t scanned = r.begin;  // no line end before this position
  for (;;) {
    const char* start = r.buffer.data() + r.begin;
    const void* nl = std::memchr(r.buffer.data() + scanned, '\n', r.end - scanned);
    if (nl != nullptr) {
      const std::size_t size = static_cast<std::size_t>(static_cast<const char*>(nl) - start);
      line = handOut(r, r.begin, size, true);
      r.begin += size + 1;
      return true;
    }
    if (r.atEnd) {
      if (r.begin == r.end || r.failed) return false;
      line = handOut(r, r.begin, r.end - r.begin, false);
      r.begin = r.end;
      return true;
    }
    scanned = r.end - r.begin;
    errno = 0;
    refill(r);
  }
}

void copyLine(LineReader& r) {
  // A line as written that follows the lines pending joins them.
  if (r.lastAsWritten && r.lastBegin == r.copyTo) {
    r.copyTo += r.lastSize + 1;
    return;
  }
  flushCopy(r);
  if (r.lastAsWritten) {
    r.copyFrom = r.lastBegin;
    r.copyTo = r.lastBegin + r.lastSize + 1;
  } else {
    writeLine(*r.copy, std::string_view(r.buffer.data() + r.lastBegin, r.lastSize));
  }
}

std::string_view unreadText(const LineReader& r) {
  return std::string_view(r.buffer.data() + r.begin, r.end - r.begin);
}

void passLines(LineReader& r, std::size_t bytes, uint64_t lines) {
  if (r.copyTo != r.begin) {  // the lines pending do not end where these start
    flushCopy(r);
    r.copyFrom = r.begin;
  }
  r.copyTo = r.begin + bytes;
  r.begin += bytes;
  r.lineNumber += lines;
  r.lastAsWritten = false;
}

void flushCopy(LineReader& r) {
  if (r.copyTo > r.copyFrom)
    writeLines(*r.copy, std::string_view(r.buffer.data() + r.copyFrom, r.copyTo - r.copyFrom));
  r.copyFrom = r.copyTo = 0;
}

}  // namespace natjoin
