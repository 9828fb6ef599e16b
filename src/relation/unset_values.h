// An allocator whose elements made without a value are left as the memory
// holds them, for an array that is written whole right after it is made,
// such as a hash table that its builders clear part by part: the array's
// fresh pages then come on the workers that write them, all at once,
// rather than on the thread that made it.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>

namespace natjoin {

template <typename T>
struct UnsetValues {
  using value_type = T;

  UnsetValues() = default;
  template <typename U>
  UnsetValues(const UnsetValues<U>&) {}  // allocators convert between element types

  T* allocate(std::size_t n) { return std::allocator<T>().allocate(n); }
  void deallocate(T* p, std::size_t n) { std::allocator<T>().deallocate(p, n); }

  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }

  template <typename U>
  bool operator==(const UnsetValues<U>&) const {
    return true;
  }
  template <typename U>
  bool operator!=(const UnsetValues<U>&) const {
    return false;
  }
};

}  // namespace natjoin
