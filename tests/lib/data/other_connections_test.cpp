// Another connection on the same file: a short read across a commit, and a
// commit that leaves this connection's WAL snapshot stale.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <algorithm>

#include <chrono>

#include "lib/data/database_error.h"
#include "lib/data/database_objects.h"
#include "support/database_file.h"
#include "support/other_program.h"
#include "support/sql_recorder.h"
#include "support/temp_dir.h"

TEST(OtherConnections, ACommitWaitsForAReadThatEndsWithinTheBusyTimeout) {
  TempDir dir;
  const std::string path = dir.File("datums.s3db");
  CreateSampleDatabase(path);
  TDatabaseObjects db;
  db.Open(path, "SELECT * FROM ELLIPSOIDS");
  const auto statement = db.NewStatement();
  statement->SQL.SetText("UPDATE ELLIPSOIDS SET NAME = 'past a reader' WHERE CODE = '7030'");
  statement->ExecSQL();
  OtherProgramLock reader(path);
  reader.ReleaseAfter(std::chrono::milliseconds(500));
  EXPECT_NO_THROW(db.transaction.CommitRetaining());
  EXPECT_TRUE(reader.Releasing());
  EXPECT_EQ(QueryValue(path, "SELECT NAME FROM ELLIPSOIDS WHERE CODE = '7030'"), "past a reader");
}

// The record set's pending select and the open transaction hold the snapshot.
// A write refused for it ends the transaction with COMMIT (never ROLLBACK: a
// connection whose snapshot went stale has written nothing in it), resets the
// record set's select and runs once more on a fresh snapshot. The record set
// keeps the rows it holds and reads on past them from the fresh snapshot.
TEST(OtherConnections, AWriteRefusedForAStaleWalSnapshotRunsAgainOnAFreshOne) {
  TempDir dir;
  const std::string path = dir.File("datums.s3db");
  CreateSampleDatabase(path);
  ExecSql(path, "PRAGMA journal_mode=WAL");
  SqlRecorder recorder;
  TDatabaseObjects db;
  db.Open(path, "SELECT * FROM ELLIPSOIDS");
  const auto statement = db.NewStatement();
  ExecSql(path, "UPDATE ELLIPSOIDS SET NAME = 'other' WHERE CODE = '7030'");
  statement->SQL.SetText("UPDATE ELLIPSOIDS SET NAME = 'mine' WHERE CODE = '1024'");
  recorder.Clear();
  EXPECT_NO_THROW(statement->ExecSQL());
  const std::string update = "UPDATE ELLIPSOIDS SET NAME = 'mine' WHERE CODE = '1024'";
  EXPECT_EQ(recorder.Statements(), (std::vector<std::string>{update, "COMMIT", "BEGIN", update}));
  EXPECT_EQ(statement->RowsAffected(), 1);
  EXPECT_TRUE(db.transaction.Active());
  EXPECT_TRUE(db.query.Active());
  EXPECT_EQ(db.query.RecordCount(), TSQLQuery::kPacketRecords);

  db.transaction.CommitRetaining();
  EXPECT_EQ(QueryValue(path, "SELECT NAME FROM ELLIPSOIDS WHERE CODE = '1024'"), "mine");
  EXPECT_EQ(QueryValue(path, "SELECT NAME FROM ELLIPSOIDS WHERE CODE = '7030'"), "other");
  const int rows = std::stoi(QueryValue(path, "SELECT COUNT(*) FROM ELLIPSOIDS").value());
  std::vector<std::string> codes;
  for (int i = 0; i < rows; ++i) {
    codes.push_back(db.query.FieldByName("CODE").AsString());
    db.query.Next();
  }
  EXPECT_EQ(db.query.RecNo(), rows);  // every row reached, none twice
  EXPECT_TRUE(db.query.Eof());
  std::sort(codes.begin(), codes.end());
  EXPECT_EQ(std::unique(codes.begin(), codes.end()) - codes.begin(), rows);
}
