#include "lib/data/sqlite3_connection.h"

#include <sqlite3.h>

#include <algorithm>

#include "lib/data/database_error.h"
#include "lib/data/sql_query.h"
#include "lib/data/sql_transaction.h"

namespace {
// How long a statement or commit waits for another connection's lock before
// it fails with "database is locked": long enough for a short read.
constexpr int kBusyTimeoutMs = 2000;

template <class T>
void Remove(std::vector<T*>& list, T* item) {
  list.erase(std::remove(list.begin(), list.end(), item), list.end());
}
}  // namespace

TSQLite3Connection::~TSQLite3Connection() {
  try {
    Close();
  } catch (const EDatabaseError&) {
    sqlite3_close_v2(handle_);  // finishes the close once the last statement goes
    handle_ = nullptr;
  }
  for (TSQLQuery* dataSet : std::vector(dataSets_)) dataSet->SetDatabase(nullptr);
  for (TSQLTransaction* transaction : std::vector(transactions_)) transaction->SetDatabase(nullptr);
}

void TSQLite3Connection::SetTransaction(TSQLTransaction* transaction) {
  transaction_ = transaction;
  if (transaction != nullptr && transaction->Database() == nullptr) transaction->SetDatabase(this);
}

void TSQLite3Connection::SetConnected(bool connected) {
  if (connected == Connected()) return;
  if (connected) {
    Open();
  } else {
    Close();
  }
}

void TSQLite3Connection::Open() {
  if (Connected()) return;
  if (DatabaseName.empty())
    throw EDatabaseError("Database connect string (DatabaseName) not filled in!");
  sqlite3* handle = nullptr;
  if (sqlite3_open(DatabaseName.c_str(), &handle) != SQLITE_OK) {
    const std::string message = handle != nullptr ? sqlite3_errmsg(handle) : "out of memory";
    sqlite3_close(handle);
    throw EDatabaseError(message);
  }
  handle_ = handle;
  sqlite3_busy_timeout(handle_, kBusyTimeoutMs);
}

void TSQLite3Connection::Close() {
  if (!Connected()) return;
  // Closing record sets and ending transactions attaches and detaches
  // nothing, so the lists stay as they are while these loops walk them.
  for (auto dataSet = dataSets_.rbegin(); dataSet != dataSets_.rend(); ++dataSet)
    (*dataSet)->Close();
  for (auto transaction = transactions_.rbegin(); transaction != transactions_.rend();
       ++transaction)
    (*transaction)->EndTransaction();
  // Statement objects keep their prepared statements past Close; the handle
  // can only close once every statement on it is finalized.
  for (TSQLQuery* dataSet : dataSets_) dataSet->UnPrepare();
  if (sqlite3_close(handle_) != SQLITE_OK) throw EDatabaseError(sqlite3_errmsg(handle_));
  handle_ = nullptr;
}

void TSQLite3Connection::ExecuteDirect(const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(handle_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string message = error != nullptr ? error : "";
    sqlite3_free(error);
    const int code = sqlite3_extended_errcode(handle_);
    RecoverFromFailure();
    throw EDatabaseError(message, code);
  }
}

void TSQLite3Connection::RecoverFromFailure() {
  if (handle_ == nullptr) return;
  const int code = sqlite3_extended_errcode(handle_);
  const bool ioError = (code & 0xff) == SQLITE_IOERR;
  const bool staleSnapshot = code == SQLITE_BUSY_SNAPSHOT;
  if (!ioError && !staleSnapshot) return;
  for (TSQLQuery* dataSet : dataSets_) dataSet->StopFetching();
  if (staleSnapshot) {
    for (TSQLTransaction* transaction : std::vector(transactions_)) {
      try {
        transaction->CommitRetaining();
      } catch (const EDatabaseError&) {
        // The refused write is the error to report; the transaction stays as
        // SQLite left it, and the next write meets the stale snapshot again.
      }
    }
  }
}

void TSQLite3Connection::GiveUpALeftoverWriteLock() {
  if (handle_ == nullptr || sqlite3_get_autocommit(handle_) == 0) return;
  int lock = SQLITE_LOCK_NONE;
  if (sqlite3_file_control(handle_, "main", SQLITE_FCNTL_LOCKSTATE, &lock) != SQLITE_OK ||
      lock <= SQLITE_LOCK_SHARED)
    return;
  for (TSQLQuery* dataSet : dataSets_) dataSet->StopFetching();
}

void TSQLite3Connection::AttachDataSet(TSQLQuery* dataSet) {
  dataSets_.push_back(dataSet);
}
void TSQLite3Connection::DetachDataSet(TSQLQuery* dataSet) {
  Remove(dataSets_, dataSet);
}
void TSQLite3Connection::AttachTransaction(TSQLTransaction* transaction) {
  transactions_.push_back(transaction);
}
void TSQLite3Connection::DetachTransaction(TSQLTransaction* transaction) {
  Remove(transactions_, transaction);
  if (transaction_ == transaction) transaction_ = nullptr;
}
