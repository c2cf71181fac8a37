// Safety copies of a database file, one taken before each editing session
// whose file has changed since the last copy, and before a companion program
// writes to the file on its own (see copy_names.h for where they go and
// change_stamp.h for how a change is told).
//
// A copy is complete or absent: it is written under a hidden name and given
// its own name once SQLite has finished it, a name that no other file in the
// directory has (a copy never replaces another); a later run removes what an
// interrupted one left. One program copies into the directory at a time. A
// copy has the database's permission bits.
//
// Retention keeps the newest kKeptSafetyCopies intact copies by the time in
// their names, and as many damaged ones (files that fail SQLite's quick
// check), so a damaged copy never pushes an intact one out. A copy dated in
// the future, more than a minute ahead (the clock was ahead when it was
// taken, or is behind now), is kept, counts for nothing and is reported once.
// A clock that repeats moves the time in the new copy's name on by a
// millisecond at a time, until the name is free. The copy just taken is
// never removed.
//
// The database file is read through SQLite alone: nothing here opens or
// closes it (or its -wal) with the system's own calls, which would drop the
// POSIX locks of every connection of the process on it.
#pragma once

#include <string>
#include <vector>

#include "lib/plain_sqlite/plain_sqlite.h"
#include "lib/safety_copies/copy_names.h"

enum class TCopyOutcome {
  Taken,
  Unchanged,   // the last copy holds the file as it is
  NoDatabase,  // no file, or an empty one: nothing to keep
};

struct TCopyResult {
  TCopyOutcome outcome;
  std::string copyPath;            // the copy taken (Taken), or the last one (Unchanged)
  std::vector<std::string> notes;  // for the user: copies dated in the future, a damaged file,
                                   // a record or an old copy that could not be written or removed
};

// Takes a consistent copy of the file that `held` has open, through SQLite's
// online backup from `held` itself, then removes the copies retention lets
// go; unless the last copy already holds the file as it is.
//
// `held` is the caller's connection, open on the database (read-write or
// read-only), either outside any transaction or inside its own write
// transaction (BEGIN IMMEDIATE or EXCLUSIVE) before its first write: that
// transaction, and every lock it holds, is kept as it is, so that nothing
// another program commits can come between the copy and the caller's own
// writes. Everything read of the database is read through `held` (the change
// stamp through SQLite's own file handles): the file is never opened or
// closed outside SQLite. Called inside a read-only transaction (BEGIN; a
// SELECT) it throws std::logic_error, as the copy could then be older than the
// stamp recorded with it.
//
// Throws std::runtime_error saying what failed (TSqliteError for the
// database's own errors; a message naming the copy directory for its
// errors): then no copy was taken and nothing is left behind, and the caller
// is to write nothing. A copy taken whose record could not be written, or an
// old copy that could not be removed, is a note, not an error.
TCopyResult TakeSafetyCopy(const TPlainDatabase& held);
