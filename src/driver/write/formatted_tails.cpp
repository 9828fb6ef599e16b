#include "driver/write/formatted_tails.h"

#include <functional>
#include <new>

namespace natjoin {

namespace {

// States of a slot's group besides its first entry in ends_.
constexpr uint32_t kSeenOnce = UINT32_MAX;      // met once, not formatted
constexpr uint32_t kTooLarge = UINT32_MAX - 1;  // its rows alone pass the budget

}  // namespace

FormattedTails::FormattedTails(const PreparedJoin& join, std::size_t budget) : budget_(budget) {
#if defined(NATJOIN_NO_FORMATTED_TAILS)
  (void)join;
#else
  if (!join.input || !walksInProductOrder(join.plan)) return;
  const std::size_t last = join.relations.size() - 1;
  const RowIndex& index = join.input->indexes.back();
  if (!index.table || index.table->rows.size() >= UINT32_MAX) return;
  relation_ = &join.relations[last];
  kept_ = join.plan.keptCols[last];
  for (std::size_t i = 0; i < last; ++i)
    separated_ = separated_ || join.plan.keptCols[i].size() > 0;
  rows_ = index.table->rows.data();
  rowCount_ = index.table->rows.size();
#endif
}

bool FormattedTails::isGroup(RowSpan last) const {
  // The walk hands out the index's groups whole, or rows of its own.
  const std::less_equal<const RowStart*> notAfter;
  return last.size() > 1 && rowCount_ > 0 && notAfter(rows_, last.begin) &&
         notAfter(last.end, rows_ + rowCount_);
}

FormattedTails::Slot& FormattedTails::slotOf(uint32_t group) {
  // Groups lie at regular distances when their sizes are alike; a
  // multiplicative hash spreads them over the slots all the same.
  return slots_[(group * uint32_t{0x9E3779B1}) >> 22];
}

Tails FormattedTails::of(RowSpan last) {
  static_assert(kSlots == 1u << (32 - 22), "slotOf's shift");
  if (!isGroup(last)) return {};
  const auto group = static_cast<uint32_t>(last.begin - rows_) + 1;
  Slot& slot = slotOf(group);
  if (slot.group != group) {
    slot = {group, kSeenOnce};
    return {};
  }
  if (slot.entry == kSeenOnce) slot.entry = keepIfMemory(last);
  if (slot.entry == kTooLarge) return {};
  return {bytes_.data(), ends_.data() + slot.entry, last.size()};
}

uint32_t FormattedTails::keepIfMemory(RowSpan last) {
  try {
    return keep(last);
  } catch (const std::bad_alloc&) {
    // The run does without the formatted rows: none are kept from now on.
    ends_ = {};
    bytes_ = {};
    rowCount_ = 0;
    return kTooLarge;
  }
}

uint32_t FormattedTails::keep(RowSpan last) {
  const uint32_t entry = format(last);
  if (entry != kTooLarge || ends_.empty()) return entry;
  dropAll();
  return format(last);
}

uint32_t FormattedTails::format(RowSpan last) {
  const std::size_t bytesBefore = bytes_.size(), endsBefore = ends_.size();
  ends_.push_back(static_cast<uint32_t>(bytes_.size()));
  bool fits = true;
  for (const RowStart* row = last.begin; fits && row != last.end; ++row) {
    bool hasCells = separated_;
    forKeptCells(rowFrom(*relation_, *row), kept_, [&](std::string_view cell) {
      // Checked before the cell is appended, so that a huge cell never
      // grows the buffer past the budget (3: a separator and a line end).
      fits = fits && bytes_.size() + cell.size() + 3 <= budget_;
      if (!fits) return;
      if (hasCells) bytes_.append(", ");
      bytes_.append(cell);
      hasCells = true;
    });
    fits = fits && bytes_.size() < budget_;
    if (!fits) break;
    bytes_.push_back('\n');
    ends_.push_back(static_cast<uint32_t>(bytes_.size()));
  }
  if (fits) return static_cast<uint32_t>(endsBefore);
  bytes_.resize(bytesBefore);
  ends_.resize(endsBefore);
  return kTooLarge;
}

void FormattedTails::dropAll() {
  for (Slot& slot : slots_)
    if (slot.entry != kTooLarge) slot.entry = kSeenOnce;
  ends_.clear();
  bytes_.clear();
}

}  // namespace natjoin
