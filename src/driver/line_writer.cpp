/*
 * Collects text in one growing buffer and passes only finished lines to the stream. Text is copied
 * to the place that room() gives; endLines() then marks everything so far as complete and flushes
 * once the buffer has reached the flush size. Bytes beyond that mark stay for a later flush.
 */
#include "driver/line_writer.h"

#include <algorithm>
#include <cstring>

namespace natjoin {

namespace {
constexpr std::size_t kFlushAt = 1 << 20;
constexpr std::size_t kFirstCapacity = 1 << 12;
}  // namespace

LineWriter openWriter(std::ostream& out) {
  LineWriter w;
  w.out = &out;
  return w;
}

// Leaves `size` as it is: the caller writes its bytes, then counts them. The pointer holds only
// until a later call grows the buffer.
char* room(LineWriter& w, std::size_t n) {
  if (w.capacity - w.size < n) {
    // The buffer grows up to the flush size, and beyond it only for a line
    // longer than that, which stays whole.
    const std::size_t capacity = std::max({2 * w.capacity, w.size + n, kFirstCapacity});
    std::unique_ptr<char[]> data(new char[capacity]);
    if (w.size > 0) std::memcpy(data.get(), w.data.get(), w.size);
    w.data = std::move(data);
    w.capacity = capacity;
  }
  return w.data.get() + w.size;
}

void append(LineWriter& w, std::string_view text) {
  char* at = room(w, text.size());
  if (!text.empty()) std::memcpy(at, text.data(), text.size());
  w.size += text.size();
}

void endLines(LineWriter& w, std::size_t n) {
  w.size += n;
  w.complete = w.size;
  if (w.size >= kFlushAt) flushWriter(w);
}

void endLine(LineWriter& w) {
  *room(w, 1) = '\n';
  endLines(w, 1);
}

void writeLine(LineWriter& w, std::string_view text) {
  append(w, text);
  endLine(w);
}

bool flushWriter(LineWriter& w) {
  if (w.complete > 0) w.out->write(w.data.get(), static_cast<std::streamsize>(w.complete));
  // The unfinished line moves to the front; memmove, because the two ranges may overlap.
  if (w.size > w.complete)
    std::memmove(w.data.get(), w.data.get() + w.complete, w.size - w.complete);
  w.size -= w.complete;
  w.complete = 0;
  w.out->flush();
  if (!*w.out) w.failed = true;
  return !w.failed;
}

}  // namespace natjoin
