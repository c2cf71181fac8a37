#include "lib/data/database_objects.h"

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
  query.Open();
}

std::unique_ptr<TSQLQuery> TDatabaseObjects::NewStatement() {
  auto statement = std::make_unique<TSQLQuery>();
  statement->SetDatabase(&connection);
  statement->SetTransaction(&transaction);
  return statement;
}
