// The four objects through which a window reaches its database: the
// connection, its transaction, the browse record set and the data source that
// binds the record set to controls. One owner creates, wires and releases
// them, so that every user wires and releases them the same way.
#pragma once

#include <memory>
#include <string>

#include "lib/data/data_source.h"
#include "lib/data/sql_query.h"
#include "lib/data/sql_transaction.h"
#include "lib/data/sqlite3_connection.h"

class TDatabaseObjects {
 public:
  // Creates the four objects and wires them: the connection's transaction is
  // `transaction`, whose database is `connection`; `query` is on both.
  // Nothing is opened and the data source is not yet linked to the query.
  TDatabaseObjects();
  // Releases them in member order from the last: the transaction (a rollback
  // when active), the record set, the data source, then the connection.
  ~TDatabaseObjects() = default;
  TDatabaseObjects(const TDatabaseObjects&) = delete;
  TDatabaseObjects& operator=(const TDatabaseObjects&) = delete;

  // In this order: names the file `path`, connects, begins the transaction
  // ("BEGIN") and takes its read ("PRAGMA user_version"), links the data
  // source to the record set with AutoEdit on, and opens the record set on
  // `select`. A failing step throws its error and leaves the later steps
  // undone; a record set that fails to open gives the read back ("ROLLBACK",
  // "BEGIN").
  //
  // The read is taken before anything loads the schema: SQLite loads it under
  // a read of its own and lets that go at once unless the transaction already
  // reads, and the record set's select would only take the read again after
  // its key has been looked up. Between the two, another program that had seen
  // the file held could have written it; now the read, once taken, stays.
  void Open(const std::string& path, const std::string& select);

  // A statement object on this connection and transaction, for one command.
  std::unique_ptr<TSQLQuery> NewStatement();

  // Declared so that destruction releases them in the order above.
  TSQLite3Connection connection;
  TDataSource source;
  TSQLQuery query;
  TSQLTransaction transaction;
};
