// Rewriting every stale B as the editor derives it from A and INV_F.
#pragma once

#include <string>
#include <vector>

#include "lib/check/finding.h"

struct TStaleBChange {
  int position;
  TCell code, name, a, invF;  // the row's, by which it is found again
  double oldB, newB;
};

struct TStaleBFix {
  std::vector<TStaleBChange> changes;  // in the rows' order
  // Rows whose B cannot be derived (INV_F = 0, say): left as they are, each
  // with the finding the check reports for it.
  std::vector<TFinding> leftAsTheyAre;
};

// In one transaction on `database`, after taking a safety copy of it as the
// launcher does (none when no B is stale): sets each stale B to
// the editor's derivation. Throws
// TSqliteError, Locked() when another program holds the file, before
// anything is written; std::runtime_error when no safety copy could be
// taken, and then nothing is written either.
TStaleBFix FixStaleSemiMinorAxes(const std::string& database);
