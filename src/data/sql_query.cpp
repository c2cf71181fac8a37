// TSQLQuery as a statement: wiring, SQL text, parameters, preparing and running.
#include "data/sql_query.h"

#include <sqlite3.h>

#include <algorithm>

#include "data/data_source.h"
#include "data/database_error.h"
#include "data/sql_transaction.h"
#include "data/sqlite3_connection.h"
#include "data/statement_text.h"

// SQL only stores the reference to this query here, so it does not matter that other members are
// not constructed yet.
TSQLQuery::TSQLQuery() : SQL(*this) {}

TSQLQuery::~TSQLQuery() {
  try {
    Close();
  } catch (const std::exception&) {
    // Closing only drops memory and finalizes; nothing of it can be reported.
  }
  UnPrepare();
  // The loop walks a copy, so a source that detaches itself from dataSources_ meanwhile cannot
  // invalidate the iteration.
  for (TDataSource* source : std::vector(dataSources_)) source->SetDataSet(nullptr);
  SetTransaction(nullptr);
  SetDatabase(nullptr);
}

void TSQLQuery::SetDatabase(TSQLite3Connection* database) {
  if (database == database_) return;
  // A statement belongs to the connection that prepared it, so it is finalized before that
  // connection is let go.
  UnPrepare();
  if (database_ != nullptr) database_->DetachDataSet(this);
  database_ = database;
  if (database_ != nullptr) database_->AttachDataSet(this);
}

void TSQLQuery::SetTransaction(TSQLTransaction* transaction) {
  if (transaction == transaction_) return;
  if (transaction_ != nullptr) transaction_->DetachDataSet(this);
  transaction_ = transaction;
  if (transaction_ != nullptr) transaction_->AttachDataSet(this);
}

void TSQLQuery::TSQLText::SetText(std::string text) {
  // The text is not compared with the old one: setting the same text again also drops the prepared
  // statement and rebuilds the parameters.
  text_ = std::move(text);
  owner_.SqlChanged();
}

// marks_ and params_ must come from the same text, because Bind uses the numbers in
// marks_.markParams as indexes into params_.
void TSQLQuery::SqlChanged() {
  UnPrepare();
  marks_ = ScanParamMarks(SQL.Text());
  params_.Rebuild(marks_.names);
}

void TSQLQuery::EnsureConnection() {
  if (database_ == nullptr) throw EDatabaseError("Database not assigned!");
  if (transaction_ == nullptr) throw EDatabaseError("Transaction not set");
  database_->Open();
  transaction_->StartTransaction();
}

void TSQLQuery::Prepare() {
  if (Prepared()) return;
  EnsureConnection();
  // Trailing spaces and control characters are trimmed, so a text of only blanks counts as not
  // set. The unsigned cast keeps UTF-8 bytes from 0x80 up, which a signed char would turn negative
  // and trim.
  std::string_view text = marks_.positionalSql;
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  if (text.empty()) throw EDatabaseError("SQL statement not set");
  sqlite3* handle = database_->Handle();
  if (sqlite3_prepare_v2(handle, text.data(), static_cast<int>(text.size()), &statement_,
                         nullptr) != SQLITE_OK) {
    statement_ = nullptr;
    // The message is copied before recovery, since later calls on the connection may overwrite
    // SQLite's own buffer.
    const std::string message = sqlite3_errmsg(handle);
    database_->RecoverFromFailure();
    throw EDatabaseError(message);
  }
}

void TSQLQuery::UnPrepare() {
  // Finalizing a null statement does nothing, so this may be called at any time and repeatedly.
  sqlite3_finalize(statement_);
  statement_ = nullptr;
}

void TSQLQuery::Bind() {
  sqlite3* handle = database_->Handle();
  // SQLite refuses new bindings on a statement that has been stepped and not reset, so each run
  // starts here.
  if (sqlite3_reset(statement_) != SQLITE_OK) throw EDatabaseError(sqlite3_errmsg(handle));
  // SQLite counts positions from 1. With markParams {0, 1, 0}, positions 1 and 3 both take
  // parameter 0 and position 2 takes parameter 1.
  for (size_t mark = 0; mark < marks_.markParams.size(); ++mark) {
    const int position = static_cast<int>(mark) + 1;
    const TValue& value = params_[marks_.markParams[mark]].Value();
    int result = SQLITE_OK;
    if (const auto* text = std::get_if<std::string>(&value)) {
      // SQLITE_TRANSIENT makes SQLite copy the bytes, so the parameter may change afterwards.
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

bool TSQLQuery::Step() {
  const int result = sqlite3_step(statement_);
  if (result == SQLITE_ROW) return true;
  if (result == SQLITE_DONE) return false;
  // Ends the failed run before recovery starts.
  sqlite3_reset(statement_);
  const std::string message = sqlite3_errmsg(database_->Handle());
  database_->RecoverFromFailure();
  throw EDatabaseError(message);
}

void TSQLQuery::ExecSQL() {
  // Cleared first, so an error in any later step leaves -1 instead of the previous run's count.
  rowsAffected_ = -1;
  Prepare();
  Bind();
  Step();
  // sqlite3_changes keeps the count of the last insert, update or delete: after a delete of 3
  // rows, a CREATE TABLE would still read 3.
  const TStatementKind kind = StatementKindOf(SQL.Text());
  if (kind == TStatementKind::Insert || kind == TStatementKind::Update ||
      kind == TStatementKind::Delete)
    rowsAffected_ = sqlite3_changes(database_->Handle());
}

void TSQLQuery::AttachDataSource(TDataSource* source) {
  dataSources_.push_back(source);
}

void TSQLQuery::DetachDataSource(TDataSource* source) {
  dataSources_.erase(std::remove(dataSources_.begin(), dataSources_.end(), source),
                     dataSources_.end());
}

void TSQLQuery::Notify(TDataEvent event, TField* field) {
  // Events arriving while notifications are held are dropped, not queued.
  if (notificationsHeld_ > 0) return;
  for (TDataSource* source : std::vector(dataSources_)) source->Notify(event, field);
}
