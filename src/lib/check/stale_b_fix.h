// Rewriting stale B values as the editor derives them from A and INV_F, on
// rows whose A and INV_F can be trusted.
#pragma once

#include <string>
#include <vector>

#include "lib/check/epsg_checks.h"
#include "lib/check/finding.h"
#include "lib/safety_copies/safety_copies.h"

struct TStaleBFixOptions {
  bool dryRun = false;
  std::vector<std::string> codes;  // only the rows with one of these codes; every row when empty
};

struct TStaleBChange {
  int position;
  TCell code, name;
  double oldB, newB;
};

struct TStaleBFix {
  // Made, or for a dry run to be made, in the rows' order; none when a write
  // failed (see failedWrites).
  std::vector<TStaleBChange> changes;
  // Rows with a stale B that is not rewritten, each with its reason: B
  // cannot be derived (INV_F = 0), A or INV_F lies outside the plausibility
  // ranges, or differs from EPSG's for its code (which of the values slipped
  // is not known, so neither is touched).
  std::vector<TFinding> leftAsTheyAre;
  // Codes asked for that no row has.
  std::vector<std::string> codesNotFound;
  // Writes that did not change what they were meant to (a trigger that
  // ignores the update, say): every change was then rolled back.
  std::vector<TFinding> failedWrites;
  TCopyResult copy{TCopyOutcome::NoDatabase, "", {}};  // Taken or Unchanged when written
};

// In one transaction on `database`, held for this program alone from its
// first read to its commit (see write_session.h): takes a safety copy
// through that connection (none when there is nothing to rewrite), then sets
// each stale B that can be trusted to the editor's derivation, checking that
// each update changed exactly its rows and that they hold the new B before
// committing. With `epsg`, rows whose all-digit code EPSG defines are
// compared with it. A dry run reads in one read transaction (also beside the
// open editor), writes nothing and takes no copy.
//
// Throws TSqliteError, Locked() when another program holds the file, before
// anything is written; std::runtime_error when no safety copy could be
// taken, and then nothing is written either.
TStaleBFix FixStaleSemiMinorAxes(const std::string& database, const TStaleBFixOptions& options,
                                 const TEpsgReference* epsg);
