// The rows of the join line's last relation as a result line ends with
// them, kept for the groups that complete one partial row after another.
//
// Every result line is the partial row's cells followed by the cells the
// last relation keeps. When many partial rows share a key (skewed data, a
// cross product), the same group of last rows is cut into cells and joined
// with ", " once per partial row; kept here, each line is two copies.
//
// The groups are remembered in a small table, one group per slot, so that
// looking one up stays in the first-level cache whatever the relation's
// size. A group is formatted on its second visit while it holds its slot,
// not its first: a walk that meets groups once, or too far apart to keep
// them (keys spread evenly), formats nothing and pays one look at the
// table per partial row. The formatted bytes stay within a budget; when
// they would pass it, the kept groups are all dropped and kept anew. Where
// memory is short, nothing is kept.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "relation/join/join.h"

namespace natjoin {

// Formatted rows: row j is bytes[ends[j], ends[j + 1]).
struct Tails {
  const char* bytes = nullptr;
  const uint32_t* ends = nullptr;
  std::size_t count = 0;  // rows; 0 when none are kept
  std::string_view row(std::size_t j) const {
    return std::string_view(bytes + ends[j], ends[j + 1] - ends[j]);
  }
};

class FormattedTails {
 public:
  static constexpr std::size_t kSlots = 1024;
  static constexpr std::size_t kBudget = std::size_t{1} << 20;  // most bytes kept

  // For the rows of `join`, keeping at most `budget` bytes; keeps none when
  // its walk leaves product order (its last step is then not the last
  // relation).
  explicit FormattedTails(const PreparedJoin& join, std::size_t budget = kBudget);

  // The formatted rows of `last`, each the separator that follows the
  // partial row's cells (when it has any), the row's kept cells with ", "
  // between them and the line end; none when `last` is not kept (not a
  // group of the index, met for the first time since it took its slot, or
  // past the budget). Valid until the next call.
  Tails of(RowSpan last);

 private:
  struct Slot {
    uint32_t group = 0;  // the group's first row in the index's rows, plus 1; 0: none
    uint32_t entry = 0;  // its first entry in ends_, or a state (formatted_tails.cpp)
  };

  bool isGroup(RowSpan last) const;
  Slot& slotOf(uint32_t group);
  // keep, or, where there is no memory for the formatted rows, nothing
  // from now on (kTooLarge): a run never fails for want of them.
  uint32_t keepIfMemory(RowSpan last);
  // Formats the group's rows, first dropping every kept group when they
  // would not fit beside them: their first entry in ends_, or kTooLarge
  // when they alone pass the budget.
  uint32_t keep(RowSpan last);
  // Appends the group's rows to bytes_ and ends_ when they fit: their first
  // entry, or kTooLarge.
  uint32_t format(RowSpan last);
  // Forgets every formatted group; the slots keep their groups as met once.
  void dropAll();

  std::size_t budget_ = kBudget;
  const Tabla* relation_ = nullptr;
  Slice<int32_t> kept_;
  bool separated_ = false;          // whether the partial row has cells of its own
  const RowStart* rows_ = nullptr;  // the index's grouped rows
  std::size_t rowCount_ = 0;
  std::array<Slot, kSlots> slots_{};
  // A kept group of n rows at entry e: row j is bytes_[ends_[e + j], ends_[e + j + 1]).
  std::vector<uint32_t> ends_;
  std::string bytes_;
};

}  // namespace natjoin
