#include "driver/read/line_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "driver/memory.h"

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

// Doubles the buffer, up to the budget; false when it is there already.
// Large blocks are mapped on their own (see main), so the C library moves
// their pages rather than copying them: the old bytes are not held twice.
bool grow(LineReader& r) {
  if (r.capacity >= r.budget) return false;
  const std::size_t capacity = r.capacity <= r.budget / 2 ? 2 * r.capacity : r.budget;
  char* moved = static_cast<char*>(std::realloc(r.buffer.get(), capacity));
  if (moved == nullptr) throw std::bad_alloc();
  (void)r.buffer.release();
  r.buffer.reset(moved);
  r.capacity = capacity;
  return true;
}

// Moves the unread bytes to the front, grows the buffer when they fill it,
// and reads more. Returns false when nothing more could be read.
bool refill(LineReader& r) {
  flushCopy(r);
  char* bytes = r.buffer.get();
  std::memmove(bytes, bytes + r.begin, r.end - r.begin);
  r.end -= r.begin;
  r.begin = 0;
  // Reads grow to kChunk bytes; a line longer than the buffer grows it further.
  if ((r.end == r.capacity || r.capacity < kChunk) && !grow(r) && r.end == r.capacity) {
    r.tooLong = true;
    r.atEnd = true;
    return false;
  }
  // At most kChunk bytes at once, so that a buffer grown for a long line
  // holds in memory only what it has read.
  const std::size_t want = std::min(r.capacity - r.end, kChunk);
  r.in->read(r.buffer.get() + r.end, static_cast<std::streamsize>(want));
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
  const char* data = r.buffer.get() + begin;
  const bool carriageReturn = size > 0 && data[size - 1] == '\r';
  r.lastBegin = begin;
  r.lastSize = size - carriageReturn;
  r.lastAsWritten = ended && !carriageReturn;
  ++r.lineNumber;
  return std::string_view(data, r.lastSize);
}

}  // namespace

LineReader openLines(std::istream& in, LineWriter* copy, std::size_t budget) {
  LineReader r;
  r.in = &in;
  r.copy = copy;
  r.budget = std::max(budget != 0 ? budget : availableMemory() / 2, kFirstChunk);
  r.buffer.reset(static_cast<char*>(std::malloc(kFirstChunk)));
  if (!r.buffer) throw std::bad_alloc();
  r.capacity = kFirstChunk;
  return r;
}

bool nextLine(LineReader& r, std::string_view& line) {
  std::size_t scanned = r.begin;  // no line end before this position
  for (;;) {
    const char* start = r.buffer.get() + r.begin;
    const void* nl = std::memchr(r.buffer.get() + scanned, '\n', r.end - scanned);
    if (nl != nullptr) {
      const std::size_t size = static_cast<std::size_t>(static_cast<const char*>(nl) - start);
      line = handOut(r, r.begin, size, true);
      r.begin += size + 1;
      return true;
    }
    if (r.atEnd) {
      if (r.begin == r.end || r.failed || r.tooLong) return false;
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
    writeLine(*r.copy, std::string_view(r.buffer.get() + r.lastBegin, r.lastSize));
  }
}

std::string_view unreadText(const LineReader& r) {
  return std::string_view(r.buffer.get() + r.begin, r.end - r.begin);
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
    writeLines(*r.copy, std::string_view(r.buffer.get() + r.copyFrom, r.copyTo - r.copyFrom));
  r.copyFrom = r.copyTo = 0;
}

}  // namespace natjoin
