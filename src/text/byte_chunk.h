// Up to sixteen bytes of text at once: the bytes as two words, and their
// blanks, commas and slip bytes (isSlipByte) as bit masks, bit i for byte i.
// Cutting a line sixteen bytes at a time needs no step per byte; a byte
// beyond the text is never read.
//
// Only where the processor has 16-byte vectors (SSE2) and the compiler
// 128-bit integers (NATJOIN_BYTE_CHUNKS is defined then); elsewhere lines
// are cut one byte at a time and kChunkBytes is 0.
#pragma once

#if defined(__SSE2__) && defined(__SIZEOF_INT128__) && !defined(NATJOIN_NO_VECTOR_CUT)
#define NATJOIN_BYTE_CHUNKS 1
#include <emmintrin.h>
#endif

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace natjoin {

#if defined(NATJOIN_BYTE_CHUNKS)
constexpr std::size_t kChunkBytes = 16;

__extension__ typedef unsigned __int128 ChunkWord;

struct ByteChunk {
  ChunkWord bytes;  // byte i of the text is byte i of the word (little end first)
  uint32_t blanks;
  uint32_t commas;
  uint32_t slips;
};

namespace chunk_detail {

inline uint64_t load64(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

inline uint64_t load32(const char* p) {
  uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}

// The first `n` (< 16) bytes at `p`, zero beyond: overlapping loads that
// end at the text's end, shifted into place, instead of a step per byte.
inline ChunkWord loadShort(const char* p, std::size_t n) {
  if (n >= 8) {
    const uint64_t high = n > 8 ? load64(p + n - 8) >> (8 * (16 - n)) : 0;
    return ChunkWord{high} << 64 | load64(p);
  }
  if (n >= 4) return load32(p) | load32(p + n - 4) << (8 * (n - 4));
  if (n == 0) return 0;
  const auto byte = [&](std::size_t i) { return uint64_t{static_cast<unsigned char>(p[i])}; };
  return byte(0) | byte(n / 2) << (8 * (n / 2)) | byte(n - 1) << (8 * (n - 1));
}

inline uint32_t maskOf(__m128i v, char c) {
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(c))));
}

}  // namespace chunk_detail

// The first `n` (at most 16) bytes at `p`, with their masks.
inline ByteChunk loadChunk(const char* p, std::size_t n) {
  using namespace chunk_detail;
  ByteChunk c;
  c.bytes = n >= kChunkBytes ? ChunkWord{load64(p + 8)} << 64 | load64(p) : loadShort(p, n);
  const __m128i v = _mm_set_epi64x(static_cast<long long>(c.bytes >> 64),
                                   static_cast<long long>(static_cast<uint64_t>(c.bytes)));
  // Printable ASCII is 0x20 to 0x7e: as signed bytes, above 0x1f and not
  // 0x7f (bytes from 0x80 are negative).
  const __m128i printable = _mm_andnot_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(0x7f)),
                                             _mm_cmpgt_epi8(v, _mm_set1_epi8(0x1f)));
  const uint32_t valid = (uint32_t{1} << n) - 1;
  c.blanks = maskOf(v, ' ') & valid;
  c.commas = maskOf(v, ',') & valid;
  c.slips =
      (~static_cast<uint32_t>(_mm_movemask_epi8(printable)) | maskOf(v, '(') | maskOf(v, '"')) &
      valid;
  return c;
}

// Stores the `n` bytes of `c` at `out` but those whose bits are set in
// `removed`, and moves the bits of `c.commas` to where their commas were
// stored. Returns how many bytes were stored. Writes sixteen bytes at
// `out`, and again from past each removed byte, so `out` must have room for
// sixteen whatever `n` is.
inline std::size_t storeWithout(char* out, ByteChunk& c, std::size_t n, uint32_t removed) {
  std::memcpy(out, &c.bytes, kChunkBytes);
  uint32_t commas = 0;
  uint32_t rest = c.commas;
  std::size_t dropped = 0;
  for (; removed != 0; removed &= removed - 1, ++dropped) {
    // The bytes after each removed one move down by the removed ones so far;
    // each store overwrites the removed byte that the one before left.
    const std::size_t at = static_cast<std::size_t>(__builtin_ctz(removed));
    const uint32_t below = (uint32_t{1} << at) - 1;
    commas |= (rest & below) >> dropped;
    rest &= ~below;
    if (at + 1 < kChunkBytes) {
      const ChunkWord after = c.bytes >> (8 * (at + 1));
      std::memcpy(out + at - dropped, &after, kChunkBytes);
    }
  }
  c.commas = commas | rest >> dropped;
  return n - dropped;
}
#else
constexpr std::size_t kChunkBytes = 0;
#endif

}  // namespace natjoin
