/*
 * Keeps a text either in the record's own bytes or in a heap array the record owns, with the last
 * byte telling which. Construction chooses the form; reading and release() go by that byte.
 */
#include "text/short_text.h"

#include <cstring>
#include <stdexcept>

namespace natjoin {

namespace {

constexpr std::size_t kSizeBytes = 7;  // of a heap text's size

}  // namespace

ShortText::ShortText(std::string_view text) {
  if (text.size() <= kInline) {
    clear();
    std::memcpy(bytes_, text.data(), text.size());
    bytes_[kLast] = static_cast<char>(text.size());
    return;
  }
  // Only seven bytes hold the size, and the check precedes the allocation, so throwing leaks
  // nothing.
  if (uint64_t{text.size()} >> (8 * kSizeBytes) != 0) throw std::length_error("ShortText");
  char* data = new char[text.size()];
  std::memcpy(data, text.data(), text.size());
  std::memcpy(bytes_, &data, sizeof data);
  uint64_t size = text.size();
  for (std::size_t i = 0; i < kSizeBytes; ++i, size >>= 8)
    bytes_[sizeof data + i] = static_cast<char>(size & 0xff);
  bytes_[kLast] = static_cast<char>(kHeap);
}

ShortText::ShortText(ShortText&& other) noexcept {
  std::memcpy(bytes_, other.bytes_, sizeof bytes_);
  // Without this both records would free the same array.
  other.clear();
}

ShortText& ShortText::operator=(const ShortText& other) {
  // The copy is made first, so a failed allocation leaves the old text intact.
  if (this != &other) *this = ShortText(other);
  return *this;
}

ShortText& ShortText::operator=(ShortText&& other) noexcept {
  if (this == &other) return *this;
  release();
  std::memcpy(bytes_, other.bytes_, sizeof bytes_);
  other.clear();
  return *this;
}

const char* ShortText::heapData() const noexcept {
  const char* data;
  std::memcpy(&data, bytes_, sizeof data);
  return data;
}

std::size_t ShortText::heapSize() const noexcept {
  uint64_t size = 0;
  // Runs from the most significant byte down: 300 is stored as 44, 1 and read back as 1 * 256 +
  // 44.
  for (std::size_t i = kSizeBytes; i > 0; --i)
    size = (size << 8) | static_cast<unsigned char>(bytes_[sizeof(char*) + i - 1]);
  return static_cast<std::size_t>(size);
}

void ShortText::clear() noexcept {
  std::memset(bytes_, 0, sizeof bytes_);
}

void ShortText::release() noexcept {
  if (onHeap()) delete[] heapData();
  clear();
}

}  // namespace natjoin
