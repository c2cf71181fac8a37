// Where the safety copies of a database are and how they are named. They are
// kept in $XDG_STATE_HOME/ellipsoid-editor/backups
// (~/.local/state/ellipsoid-editor/backups), each named after the file, the
// moment it was taken (UTC, to the millisecond) and a tag of the file's path:
//
//   datums-2026-12-15T140541.123Z-0123456789abcdef0123456789abcdef.s3db
//   datums-2026-12-15T140541.123Z-0123456789abcdef0123456789abcdef-damaged.s3db
//                                                   (failed the quick check)
//
// The file is the one the links lead to, whatever name reached it: its stem
// and its resolved path make the name, so one file has one list of copies.
// The tag is 128 bits of SHA-256 of the resolved path, which no two paths
// share, so the copies of two databases never mix. Copies named before the
// tag was that long (eight hex digits, a hash two paths can share) are still
// listed, marked as such, and never removed by retention: they cannot be
// proved to be this database's.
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
  bool olderName = false;  // an eight-digit tag: perhaps another database's
};

std::string SafetyCopyDirectory();

// `path` made absolute with every symbolic link followed as far as the links
// go: the real path of a file that is there, and for one that is missing
// (a drive not mounted behind a link) the path it would have. So a database
// keeps its tag whether or not its file is there.
std::string ResolvedPath(const std::string& path);

// The 32 hex digits that tie a copy to its database.
std::string CopyTag(const std::string& database);

// The name of a copy of `database` taken at `time` (as TimeInName gives it).
std::string CopyName(const std::string& database, const std::string& time, bool damaged);
// "2026-12-15T140541.123Z" for any moment: before 1970 as well, and the years
// before 0000 and after 9999 held to those, so that the name is one that
// SafetyCopiesOf sees.
std::string TimeInName(std::chrono::system_clock::time_point moment);
// The moment a time in a name (as TimeInName gives it) stands for.
std::chrono::system_clock::time_point MomentInName(const std::string& time);

// The copies of `database` in the copy directory, oldest first by the time in
// their names; none when the directory is missing.
std::vector<TSafetyCopy> SafetyCopiesOf(const std::string& database);

// Names the copies' files share with nothing else in the directory: the
// record of the last copy, and the leftovers of an interrupted copy.
std::string CopyRecordPath(const std::string& database);
bool IsLeftoverOf(const std::string& database, const std::string& fileName);
std::string PartialCopyName(const std::string& copyName);
