// Another program that writes to a database at the moments a program under
// test reaches them, seen from outside: a file created or written in a
// directory (a safety copy begun, a journal created, a WAL written). It runs
// in a process of its own, so that its locks are another program's.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

class WriterAtMoments {
 public:
  struct Moment {
    std::string directory;   // watched with inotify
    std::string nameSuffix;  // the file's name ends with it
    std::uint32_t events;    // IN_CREATE, IN_MODIFY
    std::string sql;         // the write, one transaction
  };
  struct Outcome {
    bool reached = false;        // the moment came within 30 s
    bool refusedAtOnce = false;  // the write, tried without waiting, met SQLITE_BUSY
    bool committed = false;      // the write went in, at once or when tried again later
  };

  // Starts the process and returns once its watches are set. At each moment
  // in turn it tries its write once without waiting for locks; after the
  // last one it tries each refused write again, waiting up to 20 s.
  WriterAtMoments(const std::string& database, std::vector<Moment> moments);
  ~WriterAtMoments();
  WriterAtMoments(const WriterAtMoments&) = delete;
  WriterAtMoments& operator=(const WriterAtMoments&) = delete;

  // Waits for the process to end (at most 60 s) and gives what it saw.
  std::vector<Outcome> Finish();

 private:
  pid_t pid_ = -1;
  int results_ = -1;  // the read end of the process's report
  std::size_t count_;
};
