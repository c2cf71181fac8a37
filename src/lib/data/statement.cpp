/*
 * Runs one prepared SQLite statement: Prepare once, then for each run Bind, and Step until it
 * returns false. Failures in Prepare and Step go through Fail, which lets the connection recover
 * before it throws, while Bind raises its errors directly.
 */
#include "lib/data/statement.h"

#include <sqlite3.h>

#include "lib/data/database_error.h"
#include "lib/data/sqlite3_connection.h"

void TStatement::Prepare(TSQLite3Connection& connection, std::string_view sql) {
  Finalize();
  // Stored before the prepare, because Fail reads the error from it.
  connection_ = &connection;
  if (sqlite3_prepare_v2(connection.Handle(), sql.data(), static_cast<int>(sql.size()), &statement_,
                         nullptr) != SQLITE_OK) {
    statement_ = nullptr;
    Fail();
  }
}

void TStatement::Finalize() {
  sqlite3_finalize(statement_);
  statement_ = nullptr;
}

void TStatement::Bind(const std::vector<const TValue*>& values) {
  sqlite3* handle = connection_->Handle();
  // SQLite refuses to bind while a run is under way. A reset keeps earlier bindings, so marks
  // beyond values.size() hold their last value.
  if (sqlite3_reset(statement_) != SQLITE_OK) throw EDatabaseError(sqlite3_errmsg(handle));
  for (size_t i = 0; i < values.size(); ++i) {
    const int position = static_cast<int>(i) + 1;
    const TValue& value = *values[i];
    int result = SQLITE_OK;
    if (const auto* text = std::get_if<std::string>(&value)) {
      result = sqlite3_bind_text(statement_, position, text->data(), static_cast<int>(text->size()),
                                 SQLITE_TRANSIENT);
    } else if (const auto* number = std::get_if<double>(&value)) {
      result = sqlite3_bind_double(statement_, position, *number);
    } else if (const auto* integer = std::get_if<std::int64_t>(&value)) {
      result = sqlite3_bind_int64(statement_, position, *integer);
    } else if (const auto* blob = std::get_if<TBlob>(&value)) {
      result = sqlite3_bind_blob(statement_, position, blob->bytes.data(),
                                 static_cast<int>(blob->bytes.size()), SQLITE_TRANSIENT);
    } else {
      result = sqlite3_bind_null(statement_, position);
    }
    if (result != SQLITE_OK) throw EDatabaseError(sqlite3_errmsg(handle));
  }
}

bool TStatement::Step() {
  const int result = sqlite3_step(statement_);
  if (result == SQLITE_ROW) return true;
  if (result == SQLITE_DONE) return false;
  // Ends the read before Fail starts the recovery; the reset reports the step's error again, so
  // its message is still there.
  sqlite3_reset(statement_);
  Fail();
}

void TStatement::Reset() {
  sqlite3_reset(statement_);
}

void TStatement::Fail() {
  // Copied first, as the recovery can send COMMIT and BEGIN on this handle and replace the error.
  const std::string message = sqlite3_errmsg(connection_->Handle());
  const bool staleSnapshot =
      sqlite3_extended_errcode(connection_->Handle()) == SQLITE_BUSY_SNAPSHOT;
  connection_->RecoverFromFailure();
  if (staleSnapshot) throw EStaleSnapshot(message);
  throw EDatabaseError(message);
}
