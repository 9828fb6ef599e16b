// A text value of 16 bytes: up to 15 bytes are kept in the record itself,
// longer texts on the heap. Column names and types are nearly always that
// short, and a header of a million columns keeps two per column (and the
// result a copy of each), so the record's size is most of their memory;
// std::string takes 32 bytes for the same.
//
// A plain value like std::string: copies share nothing, bytes are kept as
// they are (no terminator is added or expected, zero bytes are text).
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace natjoin {

class ShortText {
 public:
  ShortText() noexcept { clear(); }
  ShortText(std::string_view text);  // NOLINT: converts like std::string
  ShortText(const std::string& text) : ShortText(std::string_view(text)) {}  // NOLINT
  ShortText(const char* text) : ShortText(std::string_view(text)) {}         // NOLINT
  ShortText(const ShortText& other) : ShortText(other.view()) {}
  ShortText(ShortText&& other) noexcept;
  ShortText& operator=(const ShortText& other);
  ShortText& operator=(ShortText&& other) noexcept;
  ~ShortText() { release(); }

  std::string_view view() const noexcept {
    return onHeap() ? std::string_view(heapData(), heapSize())
                    : std::string_view(bytes_, static_cast<unsigned char>(bytes_[kLast]));
  }
  std::size_t size() const noexcept { return view().size(); }
  bool empty() const noexcept { return size() == 0; }

 private:
  static constexpr std::size_t kLast = 15;  // inline: the size; on the heap: kHeap
  static constexpr unsigned char kHeap = 0xff;
  static constexpr std::size_t kInline = kLast;  // longest inline text

  bool onHeap() const noexcept { return static_cast<unsigned char>(bytes_[kLast]) == kHeap; }
  const char* heapData() const noexcept;
  std::size_t heapSize() const noexcept;
  void clear() noexcept;
  void release() noexcept;

  // Inline: the text, then its size in the last byte. On the heap: the
  // pointer in bytes 0-7, the size in bytes 8-14 (least significant
  // first), kHeap in the last byte.
  char bytes_[16];
};

// Compares byte for byte; other texts convert to ShortText for it (the
// record does not convert to std::string_view by itself, so that no
// comparison has two ways to go).
inline bool operator==(const ShortText& a, const ShortText& b) {
  return a.view() == b.view();
}
inline bool operator!=(const ShortText& a, const ShortText& b) {
  return !(a == b);
}
inline std::ostream& operator<<(std::ostream& os, const ShortText& t) {
  return os << t.view();
}

}  // namespace natjoin
