// Numbers items by equality, 0, 1, 2... in order of first appearance, in an
// open-addressing table of numbers: a few bytes per item, where a node-based
// map takes dozens. The caller keeps the items; the table asks it whether
// the item it looks up equals the one a number stands for.
#pragma once

#include <cstdint>
#include <vector>

namespace natjoin {

class FirstSeen {
 public:
  // Room for up to `most` distinct items.
  explicit FirstSeen(std::size_t most) : slots_(most + most / 2 + 16, -1) {}

  // The number of the item of hash `hash`: that of an earlier equal item
  // (isItem(number) tells equality), else the next new number.
  template <typename IsItem>
  int32_t number(uint64_t hash, IsItem isItem) {
    std::size_t i = static_cast<std::size_t>(hash % slots_.size());
    for (; slots_[i] >= 0; i = i + 1 == slots_.size() ? 0 : i + 1)
      if (isItem(slots_[i])) return slots_[i];
    slots_[i] = count_;
    return count_++;
  }

  // How many distinct items have been numbered.
  int32_t count() const { return count_; }

 private:
  std::vector<int32_t> slots_;  // -1: free
  int32_t count_ = 0;
};

}  // namespace natjoin
