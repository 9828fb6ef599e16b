#include "driver/release.h"

#include <algorithm>
#include <cstdint>
#include <new>

#if defined(__linux__) && !defined(NATJOIN_NO_RELEASE_PAGES)
#include <sys/mman.h>
#include <unistd.h>
#define NATJOIN_DISCARDS_PAGES 1
#endif

namespace natjoin {

namespace {

#if defined(NATJOIN_DISCARDS_PAGES)
// A morsel's bytes: a few milliseconds of work, so that fifteen workers
// share even the arrays of a small run.
constexpr int64_t kMorselBytes = int64_t{4} << 20;
// Below this many morsels' bytes in all, waking the workers costs more
// than freeing on one thread (zipf2 at 15 processors: 1.15).
constexpr std::size_t kLeastMorsels = 8;

// The whole pages of `arrays`, cut into pieces of at most `most` bytes. A
// page that an array shares with other memory is left alone: the
// allocator keeps its own notes there.
std::vector<ByteSpan> wholePages(const std::vector<ByteSpan>& arrays, std::uintptr_t page,
                                 std::uintptr_t most) {
  std::vector<ByteSpan> pieces;
  for (const ByteSpan& a : arrays) {
    const auto at = reinterpret_cast<std::uintptr_t>(a.data);
    const std::uintptr_t begin = (at + page - 1) / page * page;
    const std::uintptr_t end = (at + a.size) / page * page;
    for (std::uintptr_t from = begin; from < end; from += most)
      pieces.push_back({reinterpret_cast<const void*>(from),
                        static_cast<std::size_t>(std::min(most, end - from))});
  }
  return pieces;
}

void discardPages(const std::vector<ByteSpan>& arrays, Pool& pool) {
  const long page = sysconf(_SC_PAGESIZE);
  if (pool.workers() < 2 || page <= 0) return;
  // Whole pages a piece, however small a test makes the morsels.
  const auto pageBytes = static_cast<std::size_t>(page);
  const std::size_t most =
      std::max<std::size_t>(1,
                            static_cast<std::size_t>(pool.morselSize(kMorselBytes)) / pageBytes) *
      pageBytes;
  const std::vector<ByteSpan> pieces = wholePages(arrays, pageBytes, most);
  std::size_t bytes = 0;
  for (const ByteSpan& piece : pieces)
    bytes += piece.size;
  if (bytes < kLeastMorsels * most) return;
  pool.forEachMorsel(static_cast<int64_t>(pieces.size()), [&](int64_t m, int32_t) {
    const ByteSpan& piece = pieces[static_cast<std::size_t>(m)];
    // The memory is about to be freed, so its bytes may go; should the call
    // fail, the free gives the pages back as it would have.
    madvise(const_cast<void*>(piece.data), piece.size, MADV_DONTNEED);
  });
}
#else
void discardPages(const std::vector<ByteSpan>&, Pool&) {}
#endif

}  // namespace

void releaseRun(std::unique_ptr<PreparedJoin>& join, std::vector<Tabla>& relations, Pool& pool) {
  // The result is written by now: a list of arrays that cannot be had
  // leaves the frees to give the pages back, and fails nothing.
  try {
    if (join) discardPages(arraysOf(*join), pool);
  } catch (const std::bad_alloc&) {
  }
  join.reset();
  relations.clear();
}

}  // namespace natjoin
