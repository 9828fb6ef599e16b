#include "relation/matrix_morsels.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "relation/plain_line.h"

namespace natjoin {

namespace {

// One morsel of lines, cut in place: its cells are written from where its
// lines would start in the text, as a plain line's cells take no more
// bytes than the line.
struct CutMorsel {
  std::string_view lines;
  std::size_t at = 0;          // where its cells start in the text
  std::size_t cellBytes = 0;   // the bytes they took
  std::size_t linesTaken = 0;  // the bytes of lines taken, each a row
  std::vector<uint32_t> ends;  // where each row ends, from `at`
};

// The morsels of `piece`, each about `bytes` long, split after line ends.
std::vector<CutMorsel> splitAtLineEnds(std::string_view piece, std::size_t bytes) {
  std::vector<CutMorsel> morsels;
  for (std::size_t from = 0; from < piece.size();) {
    std::size_t end = piece.size();
    if (piece.size() - from > bytes + bytes / 2) end = piece.find('\n', from + bytes) + 1;
    morsels.push_back({piece.substr(from, end - from), from, 0, 0, {}});
    from = end;
  }
  return morsels;
}

// Cuts the morsel's plain lines up to the first that is not plain.
void cutMorsel(CutMorsel& m, char* base, int32_t colNumber) {
  char* const begin = base + m.at;
  char* out = begin;
  const char* in = m.lines.data();
  const char* const end = in + m.lines.size();
  m.ends.reserve(m.lines.size() / 8);
  while (in != end) {
    const char* next = cutPlainLineOf(in, end, out, colNumber);
    if (next == nullptr) break;
    in = next;
    m.ends.push_back(static_cast<uint32_t>(out - begin));
  }
  m.cellBytes = static_cast<std::size_t>(out - begin);
  m.linesTaken = static_cast<std::size_t>(in - m.lines.data());
}

// The morsels up to and with the first one that stopped short: the cut
// ends there, as one pass over all the lines would.
std::size_t morselsTaken(const std::vector<CutMorsel>& morsels) {
  std::size_t used = 0;
  while (used < morsels.size() && morsels[used].linesTaken == morsels[used].lines.size())
    ++used;
  return std::min(used + 1, morsels.size());
}

// Moves each morsel's cells down behind the previous one's and gives the
// rows their marks; returns what was taken.
PlainLines joinMorsels(MatrixBuilder& b, std::vector<CutMorsel>& morsels, std::size_t used,
                       std::size_t start) {
  GrowingArray<char>& text = b.matrix.text;
  char* const base = text.data();
  PlainLines taken;
  std::size_t size = start;
  for (std::size_t i = 0; i < used; ++i) {
    const CutMorsel& m = morsels[i];
    if (size != start + m.at) std::memmove(base + size, base + start + m.at, m.cellBytes);
    b.matrix.rows.endRows(m.ends.size(), [&](std::size_t j) { return size + m.ends[j]; });
    size += m.cellBytes;
    taken.bytes += m.linesTaken;
    taken.lines += m.ends.size();
  }
  text.resize(size);
  return taken;
}

}  // namespace

PlainLines addPlainLinesOn(Pool& pool, MatrixBuilder& b, std::string_view text,
                           std::size_t mostLines,
                           const std::vector<std::function<void()>>& beside) {
  const auto morselBytes = static_cast<std::size_t>(pool.morselSize(kCutMorselBytes));
  if (pool.workers() < 2 || text.size() < 2 * morselBytes) return addPlainLines(b, text, mostLines);
  const std::string_view piece = plainPiece(b, text);
  // Each line is a row: a piece of fewer bytes than mostLines has fewer lines.
  if (piece.size() < 2 * morselBytes || piece.size() > mostLines)
    return addPlainLines(b, text, mostLines);
  std::vector<CutMorsel> morsels = splitAtLineEnds(piece, morselBytes);
  GrowingArray<char>& cells = b.matrix.text;
  const std::size_t start = cells.size();
  cells.resize(start + piece.size());  // within the room: plainPiece keeps to it
  char* const base = cells.data() + start;
  // The tasks beside are the first morsels, so that they start at once.
  const auto first = static_cast<int64_t>(beside.size());
  pool.forEachMorsel(first + static_cast<int64_t>(morsels.size()), [&](int64_t m, int32_t) {
    if (m < first)
      beside[static_cast<std::size_t>(m)]();
    else
      cutMorsel(morsels[static_cast<std::size_t>(m - first)], base, b.colNumber);
  });
  const std::size_t used = morselsTaken(morsels);
  std::size_t rows = 0;
  for (std::size_t i = 0; i < used; ++i)
    rows += morsels[i].ends.size();
  if (!reserveMarks(b, rows)) {
    cells.resize(start);
    return addPlainLines(b, text, mostLines);  // meets the limit as a pass does
  }
  return joinMorsels(b, morsels, used, start);
}

}  // namespace natjoin
