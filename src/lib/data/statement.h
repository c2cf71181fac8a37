// One prepared SQLite statement.
#pragma once

#include <string_view>
#include <vector>

#include "lib/data/params.h"

struct sqlite3_stmt;
class TSQLite3Connection;

// Owns one sqlite3_stmt from Prepare until Finalize or destruction. It
// registers with nothing: whoever holds it finalizes it before its
// connection's handle closes.
//
// Errors raise EDatabaseError with SQLite's own message. A failed prepare or
// step first lets the connection recover (TSQLite3Connection::
// RecoverFromFailure), so that the error state SQLite keeps after an I/O
// error or a stale snapshot does not outlast the failure. A write refused for
// a stale snapshot raises EStaleSnapshot.
class TStatement {
 public:
  TStatement() = default;
  ~TStatement() { Finalize(); }
  TStatement(const TStatement&) = delete;
  TStatement& operator=(const TStatement&) = delete;

  // Prepares `sql` on the connection's open handle, finalizing what was
  // prepared before. Not prepared after a failure.
  void Prepare(TSQLite3Connection& connection, std::string_view sql);
  // Nothing when not prepared.
  void Finalize();
  bool Prepared() const { return statement_ != nullptr; }

  // Starts a new run: resets the statement, then binds values[i] to the
  // (i+1)-th "?".
  void Bind(const std::vector<const TValue*>& values);
  // One step: true when it stands on a row, false when done. A failed step
  // resets the statement before it throws.
  bool Step();
  // Ends the current run; the next Step starts it again. Errors of the last
  // step are Step's to report, so none is raised here.
  void Reset();

  // For reading the columns of the row the statement stands on.
  sqlite3_stmt* Handle() const { return statement_; }

 private:
  [[noreturn]] void Fail();

  TSQLite3Connection* connection_ = nullptr;
  sqlite3_stmt* statement_ = nullptr;
};
