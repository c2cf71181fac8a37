#pragma once

#include <vector>

class TSQLite3Connection;
class TSQLQuery;

// The transaction of a connection: "BEGIN" starts it, "COMMIT" or "ROLLBACK"
// ends it, CommitRetaining commits and begins the next at once.
//
// Invariant: Active() follows SQLite's own state. SQLite ends a transaction by
// itself when a statement or a "COMMIT" fails with a full disk or an I/O error;
// the transaction is then inactive, so that the next write starts a new one
// and a close does not fail on a "ROLLBACK" without a transaction. Commit and
// Rollback first close the attached record sets; closing one attaches and
// detaches nothing, so that loop walks a list that does not change under it.
class TSQLTransaction {
 public:
  TSQLTransaction() = default;
  // Rolls back when active (errors dropped) and detaches from the connection
  // and the record sets.
  ~TSQLTransaction();
  TSQLTransaction(const TSQLTransaction&) = delete;
  TSQLTransaction& operator=(const TSQLTransaction&) = delete;

  void SetDatabase(TSQLite3Connection* database);
  TSQLite3Connection* Database() const { return database_; }

  bool Active() const;
  // true starts the transaction, false ends it; the current value does nothing.
  void SetActive(bool active);

  // Connects the database when needed, then sends "BEGIN". Nothing when active.
  void StartTransaction();
  // "COMMIT" then "BEGIN"; the record sets stay open. Nothing when inactive.
  // A failed "COMMIT" sends no "BEGIN" and throws EDatabaseError: the work
  // is not committed (still in the transaction when Active(), rolled back by
  // SQLite otherwise). ECommittedError says the work is committed: the
  // "BEGIN" failed, or the "COMMIT" failed only to release the lock once the
  // journal was gone (the "BEGIN" is sent then too).
  void CommitRetaining();
  // "ROLLBACK" when active, then "BEGIN"; the record sets stay open and their
  // pending reads go on.
  void RollbackRetaining();
  // Close the transaction's record sets, then "COMMIT". Nothing when inactive.
  void Commit();
  // Close the transaction's record sets, then "ROLLBACK". Nothing when inactive.
  void Rollback();
  // Ends the transaction by a rollback.
  void EndTransaction() { Rollback(); }

  // The record sets attached to this transaction; maintained by TSQLQuery.
  void AttachDataSet(TSQLQuery* dataSet);
  void DetachDataSet(TSQLQuery* dataSet);

 private:
  void CloseDataSets();
  // Sends "BEGIN".
  void Begin();
  // Sends `sql`; on failure marks the transaction as SQLite leaves it, then throws.
  void Send(const char* sql);

  TSQLite3Connection* database_ = nullptr;
  bool active_ = false;
  std::vector<TSQLQuery*> dataSets_;
};
