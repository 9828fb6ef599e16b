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

// Bytes read ahead go behind this much room, where the unread bytes of
// the buffer before (most often part of one line) are put in front of them.
constexpr std::size_t kAheadRoom = 1 << 16;

StreamRead readStream(LineReader& r, char* to, std::size_t want) {
  errno = 0;
  r.in->read(to, static_cast<std::streamsize>(want));
  StreamRead got{static_cast<std::size_t>(r.in->gcount()), false, r.in->bad(), errno};
  got.ended = got.bytes == 0 || !*r.in;
  return got;
}

// A read that fails part-way loses its byte count inside the stream, so
// whether anything was read is told by the stream's position as well.
void noteFailure(LineReader& r, int error) {
  r.failed = true;
  r.error = error;
  r.in->clear();
  const std::streamoff position = r.in->tellg();
  if (position > 0) r.bytesRead = std::max<uint64_t>(r.bytesRead, static_cast<uint64_t>(position));
  r.in->setstate(std::ios::badbit);
}

// `bytes` of those read ahead, with what their read met once they are the
// last of them.
StreamRead takenAhead(LineReader& r, std::size_t bytes) {
  r.ahead.from += bytes;
  if (r.ahead.from < r.ahead.to) return {bytes, false, false, 0};
  r.aheadPending = false;
  StreamRead met = r.aheadMet;
  met.bytes = bytes;
  return met;
}

// Up to `want` bytes into `to`: those read ahead first, then the stream's.
StreamRead readSome(LineReader& r, char* to, std::size_t want) {
  if (!r.aheadPending) return readStream(r, to, want);
  const std::size_t n = std::min(want, r.ahead.to - r.ahead.from);
  std::memcpy(to, r.ahead.bytes.get() + r.ahead.from, n);
  return takenAhead(r, n);
}

void take(LineReader& r, const StreamRead& got) {
  r.end += got.bytes;
  r.bytesRead += got.bytes;
  if (got.bad) noteFailure(r, got.error);
  if (got.ended) r.atEnd = true;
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

// Takes the bytes read ahead as the buffer, with the unread bytes put in
// front of them, when there is room for those: the buffer goes behind,
// its pending copy to be written later, and the room behind, written
// already, takes the next bytes read ahead. False when the bytes read
// ahead are to be taken as a read.
bool swapBuffers(LineReader& r) {
  const std::size_t unread = r.end - r.begin;
  SpareBuffer& ahead = r.ahead;
  if (!r.aheadPending || unread > ahead.from) return false;
  const std::size_t begin = ahead.from - unread;
  std::memcpy(ahead.bytes.get() + begin, r.buffer.get() + r.begin, unread);
  // The three buffers turn: ahead to the buffer, the buffer behind, behind ahead.
  std::swap(r.buffer, ahead.bytes);
  std::swap(r.capacity, ahead.capacity);
  std::swap(ahead.bytes, r.behind.bytes);
  std::swap(ahead.capacity, r.behind.capacity);
  r.behind.from = r.copyFrom;
  r.behind.to = r.copyTo;
  // ahead.from and ahead.to still name the bytes read ahead, now the buffer's.
  r.begin = r.copyFrom = r.copyTo = begin;
  r.end = ahead.from;
  take(r, takenAhead(r, ahead.to - ahead.from));
  return true;
}

// Takes the bytes read ahead as the buffer when it can; otherwise moves
// the unread bytes to the front, grows the buffer when they fill it, and
// reads more, the bytes read ahead first.
void refill(LineReader& r) {
  writeBehind(r);
  if (swapBuffers(r)) return;
  flushCopy(r);
  char* bytes = r.buffer.get();
  std::memmove(bytes, bytes + r.begin, r.end - r.begin);
  r.end -= r.begin;
  r.begin = 0;
  // Reads grow to kChunk bytes; a line longer than the buffer grows it further.
  if ((r.end == r.capacity || r.capacity < kChunk) && !grow(r) && r.end == r.capacity) {
    r.tooLong = true;
    r.atEnd = true;
    return;
  }
  // At most kChunk bytes at once, so that a buffer grown for a long line
  // holds in memory only what it has read.
  const std::size_t want = std::min(r.capacity - r.end, kChunk);
  take(r, readSome(r, r.buffer.get() + r.end, want));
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
    const std::size_t unread = r.end - r.begin;
    refill(r);
    scanned = r.begin + unread;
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
  writeBehind(r);
  if (r.copyTo > r.copyFrom)
    writeLines(*r.copy, std::string_view(r.buffer.get() + r.copyFrom, r.copyTo - r.copyFrom));
  r.copyFrom = r.copyTo = 0;
}

void writeBehind(LineReader& r) {
  SpareBuffer& behind = r.behind;
  if (behind.to > behind.from)
    writeLines(*r.copy,
               std::string_view(behind.bytes.get() + behind.from, behind.to - behind.from));
  behind.from = behind.to = 0;
}

void readAhead(LineReader& r) {
  // Within a small budget the buffers' sizes tell which lines are too
  // long, so none is taken that the reads alone would not take.
  constexpr std::size_t kAhead = kAheadRoom + kChunk;
  SpareBuffer& ahead = r.ahead;
  if (r.atEnd || r.aheadPending || r.budget < kAhead) return;
  if (ahead.capacity != kAhead) {  // none yet, or the first buffer, or one grown for a long line
    ahead.bytes.reset(static_cast<char*>(std::malloc(kAhead)));
    ahead.capacity = ahead.bytes ? kAhead : 0;
    if (!ahead.bytes) return;  // the reads go on without reading ahead
  }
  r.aheadMet = readStream(r, ahead.bytes.get() + kAheadRoom, kChunk);
  ahead.from = kAheadRoom;
  ahead.to = kAheadRoom + r.aheadMet.bytes;
  r.aheadPending = true;
}

}  // namespace natjoin
