// Whether a database has changed since its last safety copy, told without
// reading its content: the launcher asks before every start.
//
// The stamp of a database is what SQLite itself changes with every commit:
// the file change counter in the header (every commit in rollback mode), the
// WAL file's salts, checkpoint sequence and its last committed frame with
// that frame's checksums (every commit in WAL mode), and the file's inode,
// size and modification time (a WAL file written back into the database and
// removed). The time is only ever compared with itself, as read from the same
// file system, so coarse time stamps never make an unchanged file look
// changed. Its cost does not grow with the WAL: the frames of the WAL's
// current generation are found by bisection, and only the frames of a
// transaction still being written are read one by one.
//
// Nothing here opens a file: the bytes come from a TStampSource, which is
// SQLite's own handle of a connection that has the file open, or (the
// launcher alone, which has no connection) a descriptor of its own.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <set>
#include <string>

// A file whose bytes the stamp reads.
class TStampSource {
 public:
  virtual ~TStampSource() = default;
  // True when all `size` bytes at `offset` were read; false for a file that
  // is not there.
  virtual bool Read(unsigned char* bytes, std::size_t size, std::int64_t offset) const = 0;
  // 0 for a file that is not there.
  virtual std::int64_t Size() const = 0;
};

// The stamp of the database whose main file has the status `file` (stat() of
// its resolved path) and the bytes `main`, beside the WAL file `wal`; a WAL
// is read only where the header says the file is in WAL mode.
std::string ChangeStamp(const struct stat& file, const TStampSource& main, const TStampSource& wal);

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
