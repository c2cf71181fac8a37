#include "lib/plain_sqlite/plain_sqlite.h"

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
