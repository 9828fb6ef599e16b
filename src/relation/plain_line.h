// One plain data line cut into cells, the rule shared by the matrix
// builder's pass over many lines (matrix_builder.cpp) and its cutting of
// large blocks in morsels (matrix_morsels.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__) && !defined(NATJOIN_NO_SHORT_LINE_CUT)
#include <emmintrin.h>
#define NATJOIN_CUTS_SHORT_LINES 1
#endif

#include "text/slip_bytes.h"

namespace natjoin {

// What the cutting looks for in a byte, as bits: a slip byte
// (isSlipByte), a blank, a comma. Plain bytes have none and cost one test.
// A line end, being a control byte, is a slip byte here.
enum : unsigned char { kSlip = 1, kBlank = 2, kComma = 4 };
constexpr unsigned char classOf(unsigned char c) {
  return static_cast<unsigned char>((isSlipByte(c) ? kSlip : 0) | (c == ' ' ? kBlank : 0) |
                                    (c == ',' ? kComma : 0));
}
inline constexpr struct ByteClasses {
  unsigned char of[256] = {};
  constexpr ByteClasses() {
    for (int c = 0; c < 256; ++c)
      of[c] = classOf(static_cast<unsigned char>(c));
  }
} kByteClasses;

// The class of `c`: one load from a table of 256 bytes, or the comparisons.
inline unsigned char byteClass(char c) {
#if defined(NATJOIN_NO_BYTE_CLASSES)
  return classOf(static_cast<unsigned char>(c));
#else
  return kByteClasses.of[static_cast<unsigned char>(c)];
#endif
}

// Cuts the plain line at `in`, ended by a line end, to `out` as the builder
// cuts a data line, the line end's place taking the row's last comma.
// Returns where the next line starts, or nullptr, with `out` unchanged,
// when the line is empty or not plain. A blank is first checked against
// its neighbours: plain lines hold no blank after a blank, so none is kept.
inline const char* cutPlainLine(const char* in, char*& out, int32_t colNumber) {
  if (*in == '\n' || *in == ' ') return nullptr;
  char* at = out;
  int32_t commas = 0;
  for (;;) {
    const char c = *in++;
    const unsigned char cls = byteClass(c);
    *at++ = c;
    if (cls == 0) continue;
    if (cls == kComma) {
      ++commas;
      continue;
    }
    if (cls != kBlank) break;
    --at;  // the blank goes: it must end the line or stand beside a comma
    const char next = *in;
    if (next == ' ' || (next != '\n' && next != ',' && in[-2] != ',')) return nullptr;
  }
  // The loop stops at the line end or at a slip byte.
  if (in[-1] != '\n' || commas != colNumber - 1) return nullptr;
  at[-1] = ',';
  out = at;
  return in;
}

#if defined(NATJOIN_CUTS_SHORT_LINES)
namespace short_line {

inline uint32_t maskOf(__m128i bytes) {
  return static_cast<uint32_t>(_mm_movemask_epi8(bytes));
}

inline __m128i equal(__m128i v, char c) {
  return _mm_cmpeq_epi8(v, _mm_set1_epi8(c));
}

// The bytes of `v` that isSlipByte holds, as bits: below 0x20 or from 0x7f
// on (as signed bytes: below 0x20, or 0x7f), '(' and '"'.
inline uint32_t slipBytes(__m128i v) {
  const __m128i control = _mm_or_si128(_mm_cmplt_epi8(v, _mm_set1_epi8(0x20)), equal(v, 0x7f));
  return maskOf(_mm_or_si128(control, _mm_or_si128(equal(v, '('), equal(v, '"'))));
}

// The 32 bytes at `p`, and their masks: bit i for byte i.
struct Bytes32 {
  __m128i low, high;
  explicit Bytes32(const char* p)
      : low(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
        high(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16))) {}
  uint32_t slips() const { return slipBytes(low) | slipBytes(high) << 16; }
  uint32_t of(char c) const { return maskOf(equal(low, c)) | maskOf(equal(high, c)) << 16; }
  void storeTo(char* p) const {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16), high);
  }
};

}  // namespace short_line

// The most bytes that cutShortPlainLine reads at `in` and writes at `out`.
constexpr std::ptrdiff_t kShortLineReach = 64;

// cutPlainLine for a line whose line end lies among its first 32 bytes,
// all its bytes looked at at once: most data lines are that short, and
// byte by byte each comma and blank cost a mispredicted branch.
// kShortLineReach bytes must be readable at `in` and writable at `out`,
// which is never beyond `in`'s place in the text. Returns `in` itself for
// a longer line.
inline const char* cutShortPlainLine(const char* in, char*& out, int32_t colNumber) {
  using namespace short_line;
  const Bytes32 line(in);
  const uint32_t slips = line.slips();
  if (slips == 0) return in;
  const auto end = static_cast<uint32_t>(__builtin_ctz(slips));
  if (end == 0 || in[end] != '\n') return nullptr;  // an empty line, or a slip byte
  const uint32_t before = (1u << end) - 1;
  const uint32_t blanks = line.of(' ') & before;
  const uint32_t commas = line.of(',') & before;
  // As cutPlainLine: no blank first or after a blank, each beside a comma
  // or before the line end.
  const uint32_t besideComma = ((commas | (1u << end)) >> 1) | (commas << 1);
  if ((blanks & 1) != 0 || (blanks & (blanks >> 1)) != 0 || (blanks & ~besideComma) != 0)
    return nullptr;
  if (__builtin_popcount(commas) != colNumber - 1) return nullptr;
  // The bytes after each blank are stored again one place down.
  char* const at = out;
  line.storeTo(at);
  uint32_t removed = 0;
  for (uint32_t b = blanks; b != 0; b &= b - 1, ++removed) {
    const auto p = static_cast<uint32_t>(__builtin_ctz(b));
    Bytes32(in + p + 1).storeTo(at + p - removed);
  }
  at[end - removed] = ',';
  out = at + end - removed + 1;
  return in + end + 1;
}
#endif

// cutPlainLine for a line of the lines [in, end), whose cells go no
// further than `out` + (end - in).
inline const char* cutPlainLineOf(const char* in, const char* end, char*& out, int32_t colNumber) {
#if defined(NATJOIN_CUTS_SHORT_LINES)
  if (end - in >= kShortLineReach) {
    const char* next = cutShortPlainLine(in, out, colNumber);
    if (next != in) return next;
  }
#else
  (void)end;
#endif
  return cutPlainLine(in, out, colNumber);
}

}  // namespace natjoin
