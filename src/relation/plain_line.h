// One plain data line cut into cells, the rule shared by the matrix
// builder's pass over many lines (matrix_builder.cpp) and its cutting of
// large blocks in morsels (matrix_morsels.cpp).
#pragma once

#include <cstdint>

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

}  // namespace natjoin
