// Where the safety copies of a database are and how they are named. They are
// kept in $XDG_STATE_HOME/ellipsoid-editor/backups
// (~/.local/state/ellipsoid-editor/backups), each named after the file, the
// moment it was taken (UTC, to the millisecond) and a tag of the file's path,
// so that the copies of two databases of the same name never mix:
//
//   datums-2026-12-15T140541.123Z-1a2b3c4d.s3db
//   datums-2026-12-15T140541.123Z-1a2b3c4d-damaged.s3db  (failed the quick check)
//
// Nothing here reads a database: the launcher uses it before every start.
#pragma once

#include <chrono>
#include <string>
#include <vector>

// How many intact copies of one database are kept, and how many damaged ones.
inline constexpr std::size_t kKeptSafetyCopies = 10;

struct TSafetyCopy {
  std::string path;
  std::string time;     // as in the name: "2026-12-15T140541.123Z"; sorts by time
  std::string takenAt;  // "2026-12-15 14:05:41.123 UTC"
  bool damaged = false;
};

std::string SafetyCopyDirectory();

// `path` made absolute with every symbolic link followed as far as the links
// go: the real path of a file that is there, and for one that is missing
// (a drive not mounted behind a link) the path it would have. So a database
// keeps its tag whether or not its file is there.
std::string ResolvedPath(const std::string& path);

// The eight hex digits that tell databases of the same name apart.
std::string CopyTag(const std::string& database);

// The name of a copy of `database` taken at `time` (as TimeInName gives it).
std::string CopyName(const std::string& database, const std::string& time, bool damaged);
std::string TimeInName(std::chrono::system_clock::time_point moment);

// The copies of `database` in the copy directory, oldest first by the time in
// their names; none when the directory is missing.
std::vector<TSafetyCopy> SafetyCopiesOf(const std::string& database);

// Names the copies' files share with nothing else in the directory: the
// record of the last copy, and the leftovers of an interrupted copy.
std::string CopyRecordPath(const std::string& database);
bool IsLeftoverOf(const std::string& database, const std::string& fileName);
std::string PartialCopyName(const std::string& copyName);
