#include "lib/import/decided_rows.h"

#include <algorithm>

void TRowsByCode::Grow() {
  std::pmr::vector<TSlot> old(std::max<std::size_t>(64, 2 * slots_.size()), slots_.get_allocator());
  old.swap(slots_);
  // The codes are distinct: each goes to the first empty slot, no row read.
  const std::size_t mask = slots_.size() - 1;
  for (const TSlot& slot : old) {
    if (slot.index == kNone) continue;
    std::size_t at = slot.hash & mask;
    while (slots_[at].index != kNone) at = (at + 1) & mask;
    slots_[at] = slot;
  }
}
