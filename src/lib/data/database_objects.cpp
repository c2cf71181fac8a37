#include "lib/data/database_objects.h"

#include "lib/data/database_error.h"

TDatabaseObjects::TDatabaseObjects() {
  connection.SetTransaction(&transaction);
  transaction.SetDatabase(&connection);
  query.SetDatabase(&connection);
  query.SetTransaction(&transaction);
}

void TDatabaseObjects::Open(const std::string& path, const std::string& select) {
  connection.DatabaseName = path;
  connection.SetConnected(true);
  transaction.SetActive(true);
  connection.ExecuteDirect("PRAGMA user_version");
  source.SetDataSet(&query);
  source.AutoEdit = true;
  query.Close();
  query.SQL.Clear();
  query.SQL.SetText(select);
  try {
    query.Open();
  } catch (const EDatabaseError&) {
    // A record set that could not open reads nothing: the read taken for it
    // is given back, and the transaction begun again as it was.
    try {
      transaction.RollbackRetaining();
    } catch (const EDatabaseError&) {
      // The open's error is the one to report.
    }
    throw;
  }
}

std::unique_ptr<TSQLQuery> TDatabaseObjects::NewStatement() {
  auto statement = std::make_unique<TSQLQuery>();
  statement->SetDatabase(&connection);
  statement->SetTransaction(&transaction);
  return statement;
}
