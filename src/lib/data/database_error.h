// Errors of the database access. Messages carry SQLite's own text unchanged
// where SQLite gave one; no message carries an object name in front of it.
#pragma once

#include <stdexcept>
#include <string>

class EDatabaseError : public std::runtime_error {
 public:
  // `code`: SQLite's extended result code when SQLite raised the error, else 0.
  explicit EDatabaseError(const std::string& message, int code = 0)
      : std::runtime_error(message), code_(code) {}
  int Code() const { return code_; }

 private:
  int code_;
};

// A pending change of a record set could not be written back.
class EUpdateError : public EDatabaseError {
 public:
  using EDatabaseError::EDatabaseError;
};

// A commit reached the file, but something after its commit point failed:
// releasing the file's lock, or the "BEGIN" of the next transaction. No
// transaction may be open until the next statement starts one.
class ECommittedError : public EDatabaseError {
 public:
  using EDatabaseError::EDatabaseError;
};

// A write was refused because the connection's read snapshot is stale (WAL
// mode: another connection committed since it was taken). The write changed
// nothing.
class EStaleSnapshot : public EDatabaseError {
 public:
  using EDatabaseError::EDatabaseError;
};
