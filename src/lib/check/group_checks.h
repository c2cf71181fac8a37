// The checks that compare rows: a code used by more than one row
// (duplicate-code, a finding), and two codes with the same A and INV_F
// (same-figure, a note: EPSG itself gives some codes one figure).
//
// They run beside the row-by-row checks without holding the rows. The first
// pass keeps a hash of each distinct code (unless a unique index on CODE
// rules duplicates out) and of each distinct figure in a THashSet. Only when
// one repeats are the rows read again: a second pass sums up each group
// whose hash repeated (its size, its first row, the first row with another
// code), a third reports each member with its group's summary, in the rows'
// order. Memory grows with the distinct keys (8 to 12 bytes each) and with
// the groups (about 100 bytes each), never with a group's members, and
// nothing is sized from a count: a table may hold any number of rows.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "lib/check/finding.h"
#include "lib/check/hash_set.h"

class TGroupChecks {
 public:
  // `codesUnique`: a unique index on CODE keeps two rows from having one
  // code, and the codes need not be compared.
  explicit TGroupChecks(bool codesUnique);

  // First pass: every row, in order.
  void Note(const TEllipsoidRow& row);
  // Compares the codes after all, for a table whose unique index on CODE
  // turned out not to cover every row: every row again, in order.
  void NoteCode(const TEllipsoidRow& row);
  // After the first pass: whether a group may exist, and the next passes
  // are needed.
  bool NeedsMorePasses();
  // Second pass: every row again, in the same order.
  void Summarize(const TEllipsoidRow& row);
  // Third pass, when HasGroups(): every row again, in the same order; reports the row's
  // duplicate-code finding, then its same-figure note. `definesFigure` tells
  // whether EPSG defines the row's code with its A and INV_F: such a row is
  // never noted as same-figure (GRS 1980 and CGCS2000 share one).
  void Report(const TEllipsoidRow& row, const std::function<bool()>& definesFigure,
              const std::function<void(const TFinding&)>& report);
  // After the second pass: whether any group has more than one row (when
  // none has, the hashes that repeated were distinct keys' alike, and
  // nothing is left to report).
  bool HasGroups() const;
  // Whether pass 1 (Summarize) or 2 (Report) read the rows the first pass
  // read: a view whose rows vary from one read to the next does not, and
  // its groups cannot be told.
  bool ReadTheFirstPassRows(int pass) const;

 private:
  struct TCodeGroup {
    std::string key;  // the code
    long size = 0;
    int first = 0;
  };
  struct TFigureGroup {
    std::pair<double, double> key;  // A and INV_F
    long size = 0;
    int first = 0, firstOther = 0;  // firstOther: 0 while all have one code
    std::string firstCode, firstOtherCode;
  };
  template <typename TGroup, typename TKey>
  struct TGroups {
    std::vector<std::uint64_t> hashes;  // sorted; groups[i] is hashes[i]'s
    std::vector<TGroup> groups;
    std::map<TKey, TGroup> collided;  // keys whose hash another key has
    TGroup* Find(std::uint64_t hash, const TKey& key, bool create);
  };

  void Digest(int pass, const TEllipsoidRow& row);

  bool codesUnique_;
  const bool digestsCodes_;
  THashSet codesSeen_, figuresSeen_;
  TGroups<TCodeGroup, std::string> codes_;
  TGroups<TFigureGroup, std::pair<double, double>> figures_;
  std::uint64_t digests_[3] = {0, 0, 0};
  long rowsRead_[3] = {0, 0, 0};
};
