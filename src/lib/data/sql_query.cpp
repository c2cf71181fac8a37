// TSQLQuery as a statement: wiring, SQL text, parameters, preparing and running.
#include "lib/data/sql_query.h"

#include <sqlite3.h>

#include <algorithm>

#include "lib/data/database_error.h"
#include "lib/data/sql_transaction.h"
#include "lib/data/sqlite3_connection.h"
#include "lib/data/statement_text.h"

TSQLQuery::TSQLQuery() : SQL(*this) {}

// Close returns at once when no record set is open, so the UnPrepare after it is what finalizes a
// statement left by ExecSQL. The sources are walked in a copy because DetachDataSource erases from
// dataSources_.
TSQLQuery::~TSQLQuery() {
  try {
    Close();
  } catch (const std::exception&) {
    // Closing only drops memory and finalizes; nothing of it can be reported.
  }
  UnPrepare();
  for (TDataSource* source : std::vector(dataSources_)) source->SetDataSet(nullptr);
  SetTransaction(nullptr);
  SetDatabase(nullptr);
}

void TSQLQuery::SetDatabase(TSQLite3Connection* database) {
  if (database == database_) return;
  UnPrepare();
  ReleaseWriteBack();
  if (database_ != nullptr) database_->DetachDataSet(this);
  database_ = database;
  if (database_ != nullptr) database_->AttachDataSet(this);
}

// Unlike SetDatabase this keeps the prepared statement, which belongs to the connection and not to
// the transaction.
void TSQLQuery::SetTransaction(TSQLTransaction* transaction) {
  if (transaction == transaction_) return;
  if (transaction_ != nullptr) transaction_->DetachDataSet(this);
  transaction_ = transaction;
  if (transaction_ != nullptr) transaction_->AttachDataSet(this);
}

void TSQLQuery::TSQLText::SetText(std::string text) {
  text_ = std::move(text);
  // text_ must be set first: SqlChanged scans it for the new marks.
  owner_.SqlChanged();
}

void TSQLQuery::SqlChanged() {
  UnPrepare();
  marks_ = ScanParamMarks(SQL.Text());
  params_.Rebuild(marks_.names);
}

// Open calls this and then Prepare does again, so both calls below also run on a connection
// already open and a transaction already begun.
void TSQLQuery::EnsureConnection() {
  if (database_ == nullptr) throw EDatabaseError("Database not assigned!");
  if (transaction_ == nullptr) throw EDatabaseError("Transaction not set");
  database_->Open();
  transaction_->StartTransaction();
}

std::string_view TSQLQuery::PositionalSqlText() const {
  // The view points into marks_ and ends with the next SqlChanged. Bytes are compared unsigned,
  // since a UTF-8 byte such as 0xC3 would be negative as a signed char and be cut as a blank.
  std::string_view text = marks_.positionalSql;
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  if (text.empty()) throw EDatabaseError("SQL statement not set");
  return text;
}

void TSQLQuery::Prepare() {
  if (Prepared()) return;
  EnsureConnection();
  statement_.Prepare(*database_, PositionalSqlText());
}

void TSQLQuery::Bind() {
  std::vector<const TValue*> values;
  // One value per mark, not per parameter: markParams of 0, 1, 0 passes the first parameter's
  // value twice.
  for (size_t param : marks_.markParams) values.push_back(&params_[param].Value());
  statement_.Bind(values);
}

void TSQLQuery::ExecSQL() {
  rowsAffected_ = -1;
  Prepare();
  Bind();
  try {
    statement_.Step();
  } catch (const EStaleSnapshot&) {
    // The refused write changed nothing, and the connection's recovery has
    // let the stale snapshot go: run it once more on a fresh one.
    EnsureConnection();
    Bind();
    // A second EStaleSnapshot leaves ExecSQL, with rowsAffected_ still -1.
    statement_.Step();
  }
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
  // Events raised while notifications are held are dropped, not queued.
  if (notificationsHeld_ > 0) return;
  for (TDataSource* source : std::vector(dataSources_)) source->Notify(event, field);
}
