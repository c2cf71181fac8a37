// The checks that compare rows: a code used by more than one row
// (duplicate-code), and two codes with the same A and INV_F (same-figure).
//
// They run beside the row-by-row checks without holding the rows: the first
// pass keeps a fingerprint of each row's code (unless a unique index on CODE
// rules duplicates out) and of its figure; only when one repeats does a
// second pass read the table again, keeping the rows whose fingerprint
// repeats and comparing them exactly. A clean table of a million rows with a
// unique CODE costs 8 MB and one pass.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "lib/check/finding.h"

// Which hashes have been seen, in 4 bytes each: the hash's low bits choose
// the slot (open addressing, at most half full), its high 32 bits are kept
// there. Two hashes are taken as one when they agree in both, which for a
// million rows happens about once in several thousand tables; the second
// pass compares the rows exactly, so such a case costs time, never a false
// finding.
class TFingerprintSet {
 public:
  // Room for `capacity` hashes; it does not grow, so no more may be added
  // (the table's row count, read in the transaction that reads the rows).
  explicit TFingerprintSet(std::size_t capacity);
  // Adds a nonzero hash. Hashes are placed in batches, each slot fetched
  // into the cache while the next rows are read: slots are random places in
  // megabytes, and waiting for each would double the check's time.
  void Add(std::uint64_t hash);
  // The fingerprints added more than once; frees the set.
  std::unordered_set<std::uint32_t> Repeated();
  static std::uint32_t Fingerprint(std::uint64_t hash);

 private:
  void Place();
  std::vector<std::uint32_t> slots_;  // 0: empty
  std::array<std::uint64_t, 32> pending_;
  std::size_t pendingCount_ = 0;
  std::unordered_set<std::uint32_t> repeated_;
};

class TGroupChecks {
 public:
  // For a table of `rows` rows. `codesUnique`: a unique index on CODE keeps
  // two rows from having one code, and the codes need not be compared.
  TGroupChecks(std::size_t rows, bool codesUnique);
  // First pass: every row, in order.
  void Note(const TEllipsoidRow& row);
  // After the first pass: whether a second one is needed.
  bool NeedsSecondPass();
  // Second pass: every row again, in the same order. `definesFigure` tells
  // whether EPSG defines the row's code with its A and INV_F: such a row is
  // never reported as same-figure, as EPSG itself gives some codes one
  // figure (GRS 1980 and CGCS2000).
  void Collect(const TEllipsoidRow& row, const std::function<bool()>& definesFigure);
  // After the second pass: one finding for each row of a group, in the rows'
  // order (a row's duplicate-code before its same-figure).
  std::vector<TFinding> Findings() const;

 private:
  struct TMember {
    int position;
    TCell code, name;
    bool definedByEpsg = false;
  };
  bool codesUnique_;
  TFingerprintSet codesSeen_, figuresSeen_;
  std::unordered_set<std::uint32_t> repeatedCodes_, repeatedFigures_;
  std::map<std::string, std::vector<TMember>> codes_;
  std::map<std::pair<double, double>, std::vector<TMember>> figures_;
};
