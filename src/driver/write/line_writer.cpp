#include "driver/write/line_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace natjoin {

namespace {

void noteFailure(LineWriter& w) {
  if (!w.failed) w.error = errno;
  w.failed = true;
}

void write(LineWriter& w, const char* data, std::size_t n) {
  // Cleared so that a failure without a system error does not report an older errno.
  errno = 0;
  if (n > 0) w.out->write(data, static_cast<std::streamsize>(n));
  if (!*w.out) noteFailure(w);
}

// Hands the whole lines to the stream, keeping a partial line.
void passCompleteLines(LineWriter& w) {
  write(w, w.data.get(), w.complete);
  // The ranges may overlap, hence memmove: with size 10 and complete 4, bytes 4 to 9 move to 0.
  if (w.size > w.complete)
    std::memmove(w.data.get(), w.data.get() + w.complete, w.size - w.complete);
  w.size -= w.complete;
  w.complete = 0;
}

// Hands everything buffered to the stream, a partial line too: for a line
// longer than the buffer.
void passAll(LineWriter& w) {
  write(w, w.data.get(), w.size);
  w.size = 0;
  w.complete = 0;
}

}  // namespace

LineWriter openWriter(std::ostream& out, std::size_t capacity) {
  LineWriter w;
  w.out = &out;
  w.capacity = capacity;
  w.data.reset(new char[w.capacity]);
  return w;
}

char* room(LineWriter& w, std::size_t n) {
  if (w.capacity - w.size < n) passCompleteLines(w);
  if (w.capacity - w.size < n) passAll(w);
  return w.data.get() + w.size;
}

void append(LineWriter& w, std::string_view text) {
  if (w.capacity - w.size < text.size()) passCompleteLines(w);
  if (w.capacity - w.size < text.size()) {
    // The line's buffered start must precede the text that bypasses the buffer.
    passAll(w);
    write(w, text.data(), text.size());
    return;
  }
  if (!text.empty()) std::memcpy(w.data.get() + w.size, text.data(), text.size());
  w.size += text.size();
}

void endLines(LineWriter& w, std::size_t n) {
  w.size += n;
  w.complete = w.size;
  if (w.size >= w.capacity / 2) passCompleteLines(w);
}

void endLine(LineWriter& w) {
  *room(w, 1) = '\n';
  endLines(w, 1);
}

void writeLine(LineWriter& w, std::string_view text) {
  append(w, text);
  endLine(w);
}

void writeLines(LineWriter& w, std::string_view lines) {
  // Many lines go to the stream from where they stand, not through the
  // buffer, when no partial line waits in it.
  if (lines.size() >= w.capacity / 2 && w.size == w.complete) {
    passCompleteLines(w);
    write(w, lines.data(), lines.size());
    return;
  }
  append(w, lines);
  w.complete = w.size;
  if (w.size >= w.capacity / 2) passCompleteLines(w);
}

bool flushWriter(LineWriter& w) {
  passCompleteLines(w);
  errno = 0;
  w.out->flush();
  if (!*w.out) noteFailure(w);
  return !w.failed;
}

}  // namespace natjoin
