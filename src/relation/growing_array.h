// An array of plain values (bytes) that grows by realloc instead
// of by allocating anew and copying: the system moves a large array's pages
// to a larger place instead of copying its bytes and faulting in fresh
// pages. Grows by doubling like std::vector; copies share nothing.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <type_traits>
#include <utility>

namespace natjoin {

template <typename T>
class GrowingArray {
  static_assert(std::is_trivially_copyable_v<T>, "the values are moved as bytes");

 public:
  GrowingArray() = default;
  GrowingArray(const GrowingArray& other) { append(other.data(), other.size()); }
  GrowingArray(GrowingArray&& other) noexcept { swap(other); }
  GrowingArray& operator=(GrowingArray other) noexcept {
    swap(other);
    return *this;
  }
  ~GrowingArray() { release(); }

  const T* data() const { return items_; }
  T* data() { return items_; }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  const T& operator[](std::size_t i) const { return items_[i]; }
  const T* begin() const { return items_; }
  const T* end() const { return items_ + size_; }

  // Room for `n` values in all; never less than there is.
  void reserve(std::size_t n) {
    if (n > capacity_) reallocate(n);
  }
  // Gives back the room beyond the values.
  void shrink_to_fit() {
    if (capacity_ > size_) reallocate(size_);
  }
  void clear() { size_ = 0; }
  // Only shrinks, or grows into reserved room with values left unset.
  void resize(std::size_t n) {
    reserve(n);
    size_ = n;
  }
  void push_back(T value) {
    if (size_ == capacity_) grow(1);
    items_[size_++] = value;
  }
  void append(const T* values, std::size_t n) {
    if (n > capacity_ - size_) grow(n);
    if (n > 0) std::memcpy(items_ + size_, values, n * sizeof(T));
    size_ += n;
  }
  void assign(std::size_t n, T value) {
    resize(n);
    std::fill(items_, items_ + n, value);
  }

 private:
  void swap(GrowingArray& other) noexcept {
    std::swap(items_, other.items_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }
  void grow(std::size_t extra) { reserve(std::max(size_ + extra, 2 * capacity_)); }
  // Room for `n` values, by realloc.
  void reallocate(std::size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    if (n == 0) {
      std::free(items_);
      items_ = nullptr;
    } else {
      void* moved = std::realloc(items_, n * sizeof(T));
      if (moved == nullptr) throw std::bad_alloc();
      items_ = static_cast<T*>(moved);
    }
    capacity_ = n;
  }
  void release() noexcept { std::free(items_); }

  T* items_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// The bytes of an array of characters.
inline std::string_view viewOf(const GrowingArray<char>& text) {
  return std::string_view(text.data(), text.size());
}

}  // namespace natjoin
