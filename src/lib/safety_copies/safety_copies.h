// Safety copies of a database file, one taken before each editing session,
// kept in $XDG_STATE_HOME/ellipsoid-editor/backups
// (~/.local/state/ellipsoid-editor/backups). A copy is named after the file,
// the moment it was taken (UTC, to the millisecond) and a tag of the file's
// absolute path, so that the copies of two databases of the same name never
// mix:
//
//   datums-2026-12-15T140541.123Z-1a2b3c4d.s3db
//
// Names sort by time. A copy's modification time is the database's as it was
// when the copy began (its WAL file's, when that is newer): while that time
// stays the same the file has not changed, and no new copy is taken.
#pragma once

#include <string>
#include <vector>

// How many copies of one database are kept; the oldest go first.
inline constexpr std::size_t kKeptSafetyCopies = 10;

struct TSafetyCopy {
  std::string path;
  std::string takenAt;  // "2026-12-15 14:05:41.123 UTC"
};

std::string SafetyCopyDirectory();

// The copies of `database` in the copy directory, oldest first; none when the
// directory is missing.
std::vector<TSafetyCopy> SafetyCopiesOf(const std::string& database);

enum class TCopyOutcome {
  Taken,
  Unchanged,   // the newest copy holds the file as it is
  NoDatabase,  // no file, or an empty one: nothing to keep
};

// Takes a consistent copy of `database` through SQLite's online backup,
// reading the file only, then removes the copies beyond the newest ten.
// Throws std::runtime_error saying what failed; a failed copy leaves nothing
// behind.
TCopyOutcome TakeSafetyCopy(const std::string& database);
