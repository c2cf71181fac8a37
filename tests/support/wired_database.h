// The database objects wired as the window wires them, on a test file.
#pragma once

#include <string>

#include "data/data_source.h"
#include "data/database_error.h"
#include "data/sql_query.h"
#include "data/sql_transaction.h"
#include "data/sqlite3_connection.h"

struct WiredDatabase {
  explicit WiredDatabase(const std::string& path) {
    connection.DatabaseName = path;
    connection.SetTransaction(&transaction);
    transaction.SetDatabase(&connection);
    query.SetDatabase(&connection);
    query.SetTransaction(&transaction);
    source.SetDataSet(&query);
  }

  // Connect, "BEGIN", open the browse record set on `select`.
  void Open(const std::string& select = "SELECT * FROM ELLIPSOIDS") {
    connection.SetConnected(true);
    transaction.SetActive(true);
    query.SQL.SetText(select);
    query.Open();
  }

  // Puts a statement object on this connection and transaction, as a
  // record command does.
  void Wire(TSQLQuery& statement) {
    statement.SetDatabase(&connection);
    statement.SetTransaction(&transaction);
  }

  // Declared last-to-first release order: the query before the transaction
  // before the connection, as the window releases them.
  TSQLite3Connection connection;
  TSQLTransaction transaction;
  TDataSource source;
  TSQLQuery query;
};
