#pragma once

#include <string>
#include <vector>

struct sqlite3;
class TSQLQuery;
class TSQLTransaction;

// The connection to one SQLite database file.
//
// Invariant: Handle() is non-null exactly while Connected(). The connection
// keeps the record sets and transactions attached to it, in attaching order;
// closing closes the record sets (last attached first), ends the transactions
// (last attached first, a rollback when active), finalizes the record sets'
// statements and then closes the handle. Every statement prepared on the
// handle belongs to an attached record set, which finalizes it in Close or
// UnPrepare. Attaching and detaching happen only when a record set or
// transaction is wired, rewired or destroyed, never while one closes (nor in
// what a data link does when told of it), so the close loops walk lists that
// do not change under them.
class TSQLite3Connection {
 public:
  TSQLite3Connection() = default;
  // Closes the connection (errors are dropped: nothing uncommitted survives
  // the handle's close anyway) and detaches what is still attached.
  ~TSQLite3Connection();
  TSQLite3Connection(const TSQLite3Connection&) = delete;
  TSQLite3Connection& operator=(const TSQLite3Connection&) = delete;

  // Path of the database file; opened read-write and created when missing.
  // The connection waits up to 2 s for another connection's lock.
  std::string DatabaseName;

  // The default transaction; setting it attaches it to this connection.
  void SetTransaction(TSQLTransaction* transaction);
  TSQLTransaction* Transaction() const { return transaction_; }

  bool Connected() const { return handle_ != nullptr; }
  // Connects or disconnects; setting the current value does nothing.
  void SetConnected(bool connected);
  // Connects: fails on an empty DatabaseName or with SQLite's message.
  void Open();
  // Disconnects; nothing when not connected. Fails with SQLite's message when
  // the handle cannot be closed, and stays connected then.
  void Close();

  sqlite3* Handle() const { return handle_; }

  // Runs `sql` with sqlite3_exec; fails with the error text it hands back.
  void ExecuteDirect(const char* sql);

  // Called after a failed call on the handle, before its error is raised.
  // After an I/O error SQLite keeps the database in an error state until no
  // statement is reading any more. A write refused because the read snapshot
  // is stale (WAL mode: another connection committed since it was taken) is
  // refused again for as long as a statement reads or the transaction holds
  // that snapshot. In both cases the record sets stop fetching (keeping the
  // rows they hold) so that later writes work again once the cause is gone; a
  // stale snapshot also ends the transaction by CommitRetaining. That commits
  // nothing: a connection that has written in a transaction holds the write
  // lock, so no other connection can have committed since its snapshot.
  void RecoverFromFailure();

  // Outside a transaction: when the file is still locked for writing (an
  // unlock that failed during a rollback, which SQLite does not report),
  // the record sets stop fetching, so that the connection has no statement
  // left reading and SQLite unlocks the file for good.
  void GiveUpALeftoverWriteLock();

  // The lists closing walks; maintained by TSQLQuery and TSQLTransaction.
  void AttachDataSet(TSQLQuery* dataSet);
  void DetachDataSet(TSQLQuery* dataSet);
  void AttachTransaction(TSQLTransaction* transaction);
  void DetachTransaction(TSQLTransaction* transaction);

 private:
  sqlite3* handle_ = nullptr;
  TSQLTransaction* transaction_ = nullptr;
  std::vector<TSQLQuery*> dataSets_;
  std::vector<TSQLTransaction*> transactions_;
};
