// Another program holding a lock on a database file, through a connection of
// its own that the SQL recorder does not see.
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

struct sqlite3;

class OtherProgramLock {
 public:
  enum Kind {
    kRead,       // a read transaction: nobody else can commit a write
    kExclusive,  // an exclusive transaction: nobody else can even read
  };

  // Opens `path` and takes the lock; fails the test when SQLite refuses it.
  explicit OtherProgramLock(const std::string& path, Kind kind = kRead);
  // Releases the lock, waiting for a release already under way.
  ~OtherProgramLock();
  OtherProgramLock(const OtherProgramLock&) = delete;
  OtherProgramLock& operator=(const OtherProgramLock&) = delete;

  // Ends the transaction and closes the connection; nothing when released.
  void Release();
  // Releases on a thread of its own after `delay`, as a program whose work
  // ends in its own time.
  void ReleaseAfter(std::chrono::milliseconds delay);
  // Whether the release has begun.
  bool Releasing() const { return releasing_; }

 private:
  sqlite3* db_ = nullptr;
  std::atomic<bool> releasing_ = false;
  std::thread releaser_;
};
