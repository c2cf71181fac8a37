// Safety copies of a database file, one taken before each editing session
// whose file has changed since the last copy (see copy_names.h for where they
// go and change_stamp.h for how a change is told).
//
// A copy is complete or absent: it is written under a hidden name and renamed
// into place once SQLite has finished it, and a later run removes what an
// interrupted one left. One program copies into the directory at a time. A
// copy has the database's permission bits.
//
// Retention keeps the newest kKeptSafetyCopies intact copies by the time in
// their names, and as many damaged ones (files that fail SQLite's quick
// check), so a damaged copy never pushes an intact one out. A copy dated in
// the future (the clock was ahead when it was taken, or is behind now) is
// kept, counts for nothing and is reported once. The copy just taken is
// never removed.
#pragma once

#include <string>
#include <vector>

#include "lib/safety_copies/copy_names.h"

enum class TCopyOutcome {
  Taken,
  Unchanged,   // the last copy holds the file as it is
  NoDatabase,  // no file, or an empty one: nothing to keep
};

struct TCopyResult {
  TCopyOutcome outcome;
  std::vector<std::string> notes;  // for the user: copies dated in the future, a damaged file
};

// Takes a consistent copy of `database` through SQLite's online backup,
// reading the file only, then removes the copies retention lets go. Throws
// std::runtime_error saying what failed; a failed copy leaves nothing behind.
TCopyResult TakeSafetyCopy(const std::string& database);
