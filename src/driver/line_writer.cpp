#include "driver/line_writer.h"

namespace natjoin {

namespace {
constexpr std::size_t kFlushAt = 1 << 20;
}

LineWriter openWriter(std::ostream& out) {
  LineWriter w;
  w.out = &out;
  w.buffer.reserve(2 * kFlushAt);
  return w;
}

void endLine(LineWriter& w) {
  w.buffer.push_back('\n');
  if (w.buffer.size() >= kFlushAt) flushWriter(w);
}

void writeLine(LineWriter& w, std::string_view text) {
  w.buffer.append(text);
  endLine(w);
}

bool flushWriter(LineWriter& w) {
  if (!w.buffer.empty())
    w.out->write(w.buffer.data(), static_cast<std::streamsize>(w.buffer.size()));
  w.buffer.clear();
  w.out->flush();
  if (!*w.out) w.failed = true;
  return !w.failed;
}

}  // namespace natjoin
