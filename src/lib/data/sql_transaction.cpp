/*
 * Starts and ends one connection's transaction by sending SQL through it, and keeps a flag in step
 * with SQLite. BEGIN, COMMIT and ROLLBACK go through Send, which rereads the autocommit state
 * after success and failure alike. Commit and Rollback close the attached record sets first, while
 * the retaining forms leave them open and begin again.
 */
#include "lib/data/sql_transaction.h"

#include <sqlite3.h>

#include <algorithm>

#include "lib/data/database_error.h"
#include "lib/data/sql_query.h"
#include "lib/data/sqlite3_connection.h"

TSQLTransaction::~TSQLTransaction() {
  try {
    Rollback();
  } catch (const EDatabaseError&) {
    // The connection's close discards whatever is left uncommitted.
  }
  // Walks a copy, since a record set that lets go of its transaction may call DetachDataSet, which
  // erases from dataSets_.
  for (TSQLQuery* dataSet : std::vector(dataSets_)) dataSet->SetTransaction(nullptr);
  SetDatabase(nullptr);
}

void TSQLTransaction::SetDatabase(TSQLite3Connection* database) {
  // Going on with the same connection would detach first, and DetachTransaction also clears the
  // connection's default transaction.
  if (database == database_) return;
  if (database_ != nullptr) database_->DetachTransaction(this);
  database_ = database;
  if (database_ != nullptr) database_->AttachTransaction(this);
}

bool TSQLTransaction::Active() const {
  return active_ && database_ != nullptr && database_->Connected() &&
         sqlite3_get_autocommit(database_->Handle()) == 0;
}

void TSQLTransaction::SetActive(bool active) {
  if (active == Active()) return;
  if (active) {
    StartTransaction();
  } else {
    EndTransaction();
  }
}

void TSQLTransaction::StartTransaction() {
  if (Active()) return;
  if (database_ == nullptr) throw EDatabaseError("Database not assigned!");
  database_->Open();
  Begin();
}

void TSQLTransaction::CommitRetaining() {
  if (!Active()) return;
  std::string afterCommitPoint;
  try {
    Send("COMMIT");
  } catch (const EDatabaseError& error) {
    // The lock is released after the journal is gone: the work is durable.
    if (error.Code() != SQLITE_IOERR_UNLOCK) throw;
    // Kept for later, because the next transaction has to begin before the error is raised.
    afterCommitPoint = error.what();
  }
  try {
    Begin();
  } catch (const EDatabaseError& error) {
    throw ECommittedError(error.what(), error.Code());
  }
  if (!afterCommitPoint.empty()) throw ECommittedError(afterCommitPoint, SQLITE_IOERR_UNLOCK);
}

void TSQLTransaction::RollbackRetaining() {
  if (Active()) Send("ROLLBACK");
  // The window keeps no write lock between commands, also when SQLite could
  // not give it back during the rollback.
  database_->GiveUpALeftoverWriteLock();
  // Comes after the lock check, which returns at once while a transaction is open.
  Begin();
}

void TSQLTransaction::Begin() {
  Send("BEGIN");
  active_ = true;
}

void TSQLTransaction::Commit() {
  if (!Active()) return;
  CloseDataSets();
  // When this throws, active_ keeps what Send read: a busy database leaves the transaction open,
  // its record sets already closed.
  Send("COMMIT");
  active_ = false;
}

void TSQLTransaction::Rollback() {
  if (!Active()) {
    active_ = false;
    return;
  }
  CloseDataSets();
  Send("ROLLBACK");
  active_ = false;
}

void TSQLTransaction::CloseDataSets() {
  // Closing a record set attaches and detaches nothing: the list stays as it is.
  for (TSQLQuery* dataSet : dataSets_) dataSet->Close();
}

void TSQLTransaction::Send(const char* sql) {
  try {
    database_->ExecuteDirect(sql);
  } catch (const EDatabaseError&) {
    active_ = sqlite3_get_autocommit(database_->Handle()) == 0;
    throw;
  }
  active_ = sqlite3_get_autocommit(database_->Handle()) == 0;
}

void TSQLTransaction::AttachDataSet(TSQLQuery* dataSet) {
  dataSets_.push_back(dataSet);
}
void TSQLTransaction::DetachDataSet(TSQLQuery* dataSet) {
  dataSets_.erase(std::remove(dataSets_.begin(), dataSets_.end(), dataSet), dataSets_.end());
}
