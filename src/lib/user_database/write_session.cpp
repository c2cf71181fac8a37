#include "lib/user_database/write_session.h"

#include "lib/user_database/exclusive_hold.h"

TWriteSession::TWriteSession(const std::string& path)
    : file_(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX) {
  HoldExclusively(file_);
}

// SQLite opens a file it may not write (permissions, an immutable file, a
// read-only mount) read-only without a word, and an empty transaction on it
// succeeds: the refusal would come only at the first write, after a copy.
void TWriteSession::RefuseReadOnly() const {
  if (sqlite3_db_readonly(file_.Handle(), "main") == 1)
    throw TSqliteError(file_.Path(), sqlite3_errstr(SQLITE_READONLY), SQLITE_READONLY);
}

TCopyResult TWriteSession::TakeSafetyCopy() const {
  try {
    RefuseReadOnly();
    return ::TakeSafetyCopy(file_);
  } catch (const std::exception& error) {
    throw std::runtime_error(std::string("no safety copy taken, nothing written: ") + error.what());
  }
}

void TWriteSession::BeginWrite() const {
  RefuseReadOnly();
  file_.Exec("BEGIN");
}

std::string TWriteSession::ChangeDifference(long expected, const std::string& what) const {
  const long changed = sqlite3_changes(file_.Handle());
  if (changed == expected) return "";
  return what + " changed " + std::to_string(changed) + (changed == 1 ? " row" : " rows") +
         ", not " + std::to_string(expected) + " (a trigger?)";
}

void TWriteSession::Commit(const std::function<bool()>& written) const {
  try {
    file_.Exec("COMMIT");
  } catch (const TSqliteError&) {
    if (sqlite3_get_autocommit(file_.Handle()) == 0)
      sqlite3_exec(file_.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    bool in = false;
    try {
      in = written();
    } catch (const std::exception&) {
    }
    if (!in) throw;
  }
}
