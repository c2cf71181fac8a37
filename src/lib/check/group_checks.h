// The checks that compare rows: a code used by more than one row
// (duplicate-code), and two codes with the same A and INV_F (same-figure).
//
// They run beside the row-by-row checks without holding the rows: the first
// pass keeps an 8-byte hash of each row's code and of its figure; only when
// two hashes are equal does a second pass read the table again, keeping the
// rows whose hash repeats and comparing them exactly. A clean table of a
// million rows costs 16 MB and one pass.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "lib/check/finding.h"

class TGroupChecks {
 public:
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
  std::vector<std::uint64_t> codeHashes_, figureHashes_;
  std::unordered_set<std::uint64_t> repeatedCodes_, repeatedFigures_;
  std::map<std::string, std::vector<TMember>> codes_;
  std::map<std::pair<double, double>, std::vector<TMember>> figures_;
};
