// The one way a companion program writes the user's database file, and the
// rule every such program keeps:
//
//   1. The file is held for this connection alone from its first read to its
//      commit, in either journal mode: no other program reads or writes it
//      meanwhile (see exclusive_hold.h), so what is decided on, what the
//      safety copy holds and what is written over are the same rows.
//   2. A safety copy is taken outside any transaction before the first write;
//      without one nothing is written.
//   3. Each statement's changed rows are checked, and the rows written are
//      read again before the commit; any difference rolls everything back.
//
// A typical session:
//
//   TWriteSession session(path);       // holds the file (or throws Locked())
//   session.BeginRead(); ...decide...; session.EndRead();
//   session.TakeSafetyCopy();
//   session.BeginWrite(); ...statements, each checked...; re-read;
//   session.Commit(rereadShowsTheChange);   // or Rollback()
#pragma once

#include <functional>
#include <string>

#include "lib/plain_sqlite/plain_sqlite.h"
#include "lib/safety_copies/safety_copies.h"

class TWriteSession {
 public:
  // Opens `path` for writing and holds it. Throws TSqliteError, Locked()
  // when another program still read or wrote the file after two seconds:
  // then nothing was written.
  explicit TWriteSession(const std::string& path);
  TWriteSession(const TWriteSession&) = delete;
  TWriteSession& operator=(const TWriteSession&) = delete;

  // One thread uses the connection (it is opened without SQLite's mutex).
  const TPlainDatabase& File() const { return file_; }

  // A read transaction to decide in; the hold outlives its end.
  void BeginRead() const { file_.Exec("BEGIN"); }
  void EndRead() const { file_.Exec("COMMIT"); }

  // Takes a safety copy of the file as it is, outside any transaction.
  // Throws std::runtime_error "no safety copy taken, nothing written: ..."
  // when none could be taken (a read-only file among the reasons: nothing
  // could be written to it either).
  TCopyResult TakeSafetyCopy() const;

  // Begins the write transaction; throws TSqliteError for a read-only file.
  void BeginWrite() const;
  // "" when the statement run last changed `expected` rows; otherwise
  // "WHAT changed N rows, not EXPECTED (a trigger?)".
  std::string ChangeDifference(long expected, const std::string& what) const;
  // Commits. A commit SQLite reports as failed may still have put the change
  // in the file (a sync that failed after the journal was already finished
  // with): then what is open of the transaction is rolled back, and
  // `written`, the caller's re-read of what it wrote, tells which is true.
  // Returns when the change is in the file; otherwise throws the commit's
  // error (nothing of the change is in the file).
  void Commit(const std::function<bool()>& written) const;
  void Rollback() const { file_.Exec("ROLLBACK"); }

 private:
  void RefuseReadOnly() const;

  TPlainDatabase file_;
};
