// Errors of the database access. Messages carry SQLite's own text unchanged
// where SQLite gave one; no message carries an object name in front of it.
#pragma once

#include <stdexcept>
#include <string>

class EDatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A pending change of a record set could not be written back.
class EUpdateError : public EDatabaseError {
 public:
  using EDatabaseError::EDatabaseError;
};

// A "BEGIN" failed. Whatever was committed before it stays committed; no
// transaction is open until the next statement starts one.
class EBeginError : public EDatabaseError {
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
