#include "lib/plain_sqlite/plain_sqlite.h"

#include <sys/stat.h>

TPlainDatabase::TPlainDatabase(const std::string& path, int flags, int busyMilliseconds)
    : path_(path) {
  if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    const TSqliteError error(path, sqlite3_errmsg(db_), sqlite3_extended_errcode(db_));
    sqlite3_close(db_);
    throw error;
  }
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, busyMilliseconds);
}

namespace {

bool NeedsRollingBack(int result) {
  return result == SQLITE_READONLY_ROLLBACK || result == SQLITE_READONLY_RECOVERY;
}

// The first read, which meets an interrupted program's journal if any.
int ProbeRead(sqlite3* db) {
  return sqlite3_exec(db, "SELECT 1 FROM sqlite_schema LIMIT 1", nullptr, nullptr, nullptr);
}

// Rolls back through a connection that may write; its result code.
int RollBack(const std::string& path, int busyMilliseconds) {
  sqlite3* writer = nullptr;
  int result = sqlite3_open_v2(path.c_str(), &writer, SQLITE_OPEN_READWRITE, nullptr);
  if (result == SQLITE_OK) {
    sqlite3_extended_result_codes(writer, 1);
    sqlite3_db_config(writer, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_busy_timeout(writer, busyMilliseconds);
    result = ProbeRead(writer);
  }
  sqlite3_close(writer);
  return result;
}

}  // namespace

TPlainDatabase::TPlainDatabase(const std::string& path, TForReading reading, int busyMilliseconds)
    : TPlainDatabase(path, SQLITE_OPEN_READONLY | reading.extraFlags, busyMilliseconds) {
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  const int first = ProbeRead(db_);
  // The probe has waited the whole busy timeout: the caller's first read
  // would wait as long again. A caller that waits in its own way (0) meets
  // the lock in its own reads.
  if ((first & 0xff) == SQLITE_BUSY && busyMilliseconds > 0)
    throw TSqliteError(path, sqlite3_errmsg(db_), first);
  if (!NeedsRollingBack(first)) return;  // other errors show in the caller's own reads
  const int recovered = RollBack(path, busyMilliseconds);
  if (!NeedsRollingBack(ProbeRead(db_))) return;
  const std::string journal = path + (first == SQLITE_READONLY_ROLLBACK ? "-journal" : "-wal");
  throw TSqliteError(path,
                     "a program writing to it was interrupted and left " + journal +
                         ", which only a program allowed to write to the file and its folder "
                         "can roll back (" +
                         sqlite3_errstr(recovered) +
                         "): open the file once with the editor as a user who may write to "
                         "it, then try again",
                     first);
}

namespace {

// `path` as an SQLite URI for a file nothing writes. An absolute path gets
// an empty authority ("file://" before it): a path spelled with a leading
// "//" would otherwise have its first folder read as the authority.
std::string ImmutableUri(const std::string& path) {
  std::string uri = path.starts_with('/') ? "file://" : "file:";
  for (const char c : path) {
    if (c == '%' || c == '?' || c == '#') {
      static constexpr char kHex[] = "0123456789abcdef";
      uri += '%';
      uri += kHex[static_cast<unsigned char>(c) >> 4];
      uri += kHex[c & 0xf];
    } else {
      uri += c;
    }
  }
  return uri + "?immutable=1";
}

bool HasWalBeside(const std::string& path) {
  struct stat wal;
  return stat((path + "-wal").c_str(), &wal) == 0;
}

}  // namespace

TPlainDatabase::TPlainDatabase(const std::string& path, TUnchangingFile)
    : TPlainDatabase(HasWalBeside(path) ? path : ImmutableUri(path),
                     SQLITE_OPEN_READONLY | SQLITE_OPEN_URI) {
  path_ = path;  // for messages: the path as given
}

void TPlainDatabase::Exec(const char* sql) const {
  if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail();
}

void TPlainDatabase::Fail() const {
  throw TSqliteError(path_, sqlite3_errmsg(db_), sqlite3_extended_errcode(db_));
}

TPlainStatement::TPlainStatement(const TPlainDatabase& database, const std::string& sql)
    : database_(database) {
  if (sqlite3_prepare_v2(database.Handle(), sql.c_str(), -1, &statement_, nullptr) != SQLITE_OK)
    database.Fail();
}

void TPlainStatement::BindText(int index, const std::string& text) {
  if (sqlite3_bind_text(statement_, index, text.data(), int(text.size()), SQLITE_TRANSIENT) !=
      SQLITE_OK)
    database_.Fail();
}

bool TPlainStatement::Step() {
  const int result = sqlite3_step(statement_);
  if (result == SQLITE_ROW) return true;
  if (result == SQLITE_DONE) return false;
  database_.Fail();
}

void TPlainStatement::Run() {
  while (Step()) {
  }
}

std::string QuotedIdentifier(const std::string& name) {
  std::string quoted = "\"";
  for (const char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}
