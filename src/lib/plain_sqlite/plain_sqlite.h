// The SQLite C API as the companion programs use it: a file opened with
// exactly the flags asked for (read-only opens create nothing), statements
// that finalize themselves, and failures raised as errors that carry the
// file's path and SQLite's own text.
#pragma once

#include <sqlite3.h>

#include <stdexcept>
#include <string>

// A failure; `Locked()` when another connection held the lock that was needed
// (SQLite's "database is locked").
class TSqliteError : public std::runtime_error {
 public:
  TSqliteError(const std::string& path, const std::string& text, int code)
      : std::runtime_error(path + ": " + text), text_(text), code_(code) {}
  // SQLite's text alone, without the path.
  const std::string& Text() const { return text_; }
  bool Locked() const { return (code_ & 0xff) == SQLITE_BUSY; }

 private:
  std::string text_;
  int code_;
};

class TPlainDatabase {
 public:
  // Opens `path` with the sqlite3_open_v2 `flags`; busy statements wait up
  // to `busyMilliseconds` for other connections' locks.
  TPlainDatabase(const std::string& path, int flags, int busyMilliseconds = 2000);

  struct TForReading {
    int extraFlags = 0;  // SQLITE_OPEN_NOMUTEX, say
  };
  // Opens `path` read-only, to read the last committed state. A transaction
  // that an interrupted program left behind (a hot journal, or a WAL that
  // needs recovery) is first rolled back through a short read-write
  // connection: SQLite's own recovery, which the next program allowed to
  // write the file would make on its first read. Where that cannot be done
  // (the file or its folder is not writable) it throws a TSqliteError that
  // names the journal and what to do; while another program holds the file,
  // a Locked() one after waiting `busyMilliseconds` (none for 0: the caller
  // waits in its own way). Creates nothing, and never checkpoints a WAL on
  // closing.
  TPlainDatabase(const std::string& path, TForReading, int busyMilliseconds = 2000);

  struct TUnchangingFile {};
  // Opens `path`, a file that nothing writes (a safety copy), read-only and
  // leaving nothing beside it: no -wal or -shm file, even for a file whose
  // header says WAL mode. Where a -wal file is beside it already (a live
  // database named as a copy), that holds part of its content, and it is
  // opened as any file is.
  TPlainDatabase(const std::string& path, TUnchangingFile);
  ~TPlainDatabase() { sqlite3_close(db_); }
  TPlainDatabase(const TPlainDatabase&) = delete;
  TPlainDatabase& operator=(const TPlainDatabase&) = delete;

  sqlite3* Handle() const { return db_; }
  const std::string& Path() const { return path_; }
  void Exec(const char* sql) const;
  // Raises the connection's last error: "PATH: message".
  [[noreturn]] void Fail() const;

 private:
  sqlite3* db_ = nullptr;
  std::string path_;
};

class TPlainStatement {
 public:
  TPlainStatement(const TPlainDatabase& database, const std::string& sql);
  ~TPlainStatement() { sqlite3_finalize(statement_); }
  TPlainStatement(const TPlainStatement&) = delete;
  TPlainStatement& operator=(const TPlainStatement&) = delete;

  sqlite3_stmt* Handle() const { return statement_; }
  void BindText(int index, const std::string& text);
  // True on a row, false when done.
  bool Step();
  // Runs the statement to its end.
  void Run();

 private:
  const TPlainDatabase& database_;
  sqlite3_stmt* statement_ = nullptr;
};

// "X" as an SQL identifier: "X" with its double quotes doubled.
std::string QuotedIdentifier(const std::string& name);
