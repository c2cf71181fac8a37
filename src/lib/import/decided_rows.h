// The rows an import decided to insert, kept from its one reading of the
// file until they are inserted, and found by their codes as stored.
#pragma once

#include <cstddef>
#include <deque>
#include <memory_resource>
#include <string>
#include <string_view>
#include <vector>

#include "lib/import/imported_row.h"

// A row of the file to be inserted: its line, the row, its code as stored
// and how many of the table's rows it replaces.
struct TDecidedRow {
  long line;
  long replaces;
  TImportedRow row;
  std::string storedCode;  // empty when CODE stores the code as typed (no copy kept)
  const std::string& Code() const { return storedCode.empty() ? row.code : storedCode; }
};

// The decided rows, each found by its code as stored: an open-addressing
// table of each row's index with its code's hash, so that growing it
// touches no row and a probe compares codes only when the hashes agree.
// (std::unordered_set's node per row and chained probes cost more than
// reading the file.) The rows are a deque: it grows without moving them.
class TRowsByCode {
 public:
  TRowsByCode(const std::pmr::deque<TDecidedRow>& rows, std::pmr::memory_resource* memory)
      : rows_(rows), slots_(memory) {}
  static constexpr std::size_t kNone = std::size_t(-1);
  // The index of the row with row `index`'s code: `index` when none had it
  // yet (it is then added).
  std::size_t Add(std::size_t index) {
    if (2 * (count_ + 1) > slots_.size()) Grow();
    const std::string_view code = rows_[index].Code();
    const std::size_t hash = Hash(code);
    TSlot& slot = slots_[Probe(hash, code)];
    if (slot.index != kNone) return slot.index;
    slot = {hash, index};
    ++count_;
    return index;
  }
  // The index of the row with `code`, or kNone.
  std::size_t Find(std::string_view code) const {
    return slots_.empty() ? kNone : slots_[Probe(Hash(code), code)].index;
  }

 private:
  struct TSlot {
    std::size_t hash = 0, index = kNone;
  };
  static std::size_t Hash(std::string_view code) { return std::hash<std::string_view>()(code); }
  // The slot holding `code`, or the empty one where it belongs. The table
  // is never more than half full: an empty slot ends every probe.
  std::size_t Probe(std::size_t hash, std::string_view code) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = hash & mask;
    while (slots_[at].index != kNone &&
           (slots_[at].hash != hash || rows_[slots_[at].index].Code() != code))
      at = (at + 1) & mask;
    return at;
  }
  // Doubles the table (64 slots first).
  void Grow();

  const std::pmr::deque<TDecidedRow>& rows_;
  std::pmr::vector<TSlot> slots_;  // a power of two of them, or none
  std::size_t count_ = 0;
};
