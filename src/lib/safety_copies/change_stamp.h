// Whether a database has changed since its last safety copy, told without
// reading its content: the launcher asks before every start.
//
// The stamp of a database is what SQLite itself changes with every commit,
// read from the file the links lead to (where SQLite keeps its WAL file):
// the file change counter in the header (every commit in rollback mode), the
// WAL file's salts, checkpoint sequence and its last committed frame (every
// commit in WAL mode), and the file's inode, size and modification time (a
// WAL file written back into the database and removed). The time is only
// ever compared with itself, as read from the same file system, so coarse
// time stamps never make an unchanged file look changed.
#pragma once

#include <set>
#include <string>

// The stamp of `database`; empty when it is missing or empty (nothing to
// copy). Opens and closes the file: never call it while an SQLite connection
// of this process has the file open, as closing it would drop that
// connection's locks.
std::string ChangeStamp(const std::string& database);

// What the copy directory remembers of one database: the copy taken last (in
// the order they were taken, whatever the clock said) with the stamp the
// file had then, and the copies dated in the future already reported.
struct TCopyRecord {
  std::string copyName;
  std::string stamp;
  std::set<std::string> reportedFuture;
};

// An empty record when there is none or it cannot be read.
TCopyRecord ReadCopyRecord(const std::string& database);
// Replaces the record in one rename; throws std::runtime_error.
void WriteCopyRecord(const std::string& database, const TCopyRecord& record);

// False when the file is missing or empty, or is as its last copy holds it
// (that copy still there): true when a copy is to be taken.
bool NeedsSafetyCopy(const std::string& database);
