// The one way a companion program reads the user's database file (or a safety
// copy of it). Every reader opens the file the same way, so that each of them
// meets an interrupted writer's journal, a locked file and a path of any
// spelling alike.
#pragma once

#include <string>

#include "lib/plain_sqlite/plain_sqlite.h"

class TReadSession {
 public:
  struct TOptions {
    // Begin a read transaction at once: everything read through File() is
    // then one committed state of the file, whatever other programs commit.
    bool snapshot = true;
    // How long a read waits for another program's write; 0 for a caller
    // that meets the lock in its own reads and waits in its own way.
    int busyMilliseconds = 2000;
  };
  // Opens the user's database `path` read-only; a transaction an interrupted
  // program left (a hot journal, a WAL needing recovery) is rolled back
  // first, as the next writer would (see TPlainDatabase::TForReading).
  // Throws TSqliteError (Locked() when another program's write lasted the
  // whole wait).
  explicit TReadSession(const std::string& path) : TReadSession(path, TOptions{}) {}
  TReadSession(const std::string& path, TOptions options);

  struct TSafetyCopy {};
  // Opens a safety copy, a file nothing writes: nothing is made beside it and
  // no journal is read or rolled back.
  TReadSession(const std::string& path, TSafetyCopy);

  // One thread uses the connection (it is opened without SQLite's mutex).
  const TPlainDatabase& File() const { return file_; }

 private:
  TPlainDatabase file_;
};
