// Another connection on the same file: a short read across a commit, and a
// commit that leaves this connection's WAL snapshot stale.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>

#include "data/database_error.h"
#include "data/database_objects.h"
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
// connection whose snapshot went stale has written nothing in it) and stops
// the record set's reading; the record set keeps the rows it holds.
TEST(OtherConnections, AWriteRefusedForAStaleWalSnapshotLetsTheSnapshotGo) {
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
  try {
    statement->ExecSQL();
    FAIL() << "the stale snapshot was written to";
  } catch (const EDatabaseError& error) {
    EXPECT_STREQ(error.what(), "database is locked");
  }
  EXPECT_EQ(recorder.Statements(),
            (std::vector<std::string>{"UPDATE ELLIPSOIDS SET NAME = 'mine' WHERE CODE = '1024'",
                                      "COMMIT", "BEGIN"}));
  EXPECT_TRUE(db.transaction.Active());
  EXPECT_TRUE(db.query.Active());
  EXPECT_EQ(db.query.RecordCount(), TSQLQuery::kPacketRecords);

  statement->ExecSQL();
  db.transaction.CommitRetaining();
  EXPECT_EQ(QueryValue(path, "SELECT NAME FROM ELLIPSOIDS WHERE CODE = '1024'"), "mine");
  EXPECT_EQ(QueryValue(path, "SELECT NAME FROM ELLIPSOIDS WHERE CODE = '7030'"), "other");
  for (int i = 0; i < 2 * TSQLQuery::kPacketRecords; ++i) db.query.Next();
  EXPECT_EQ(db.query.RecNo(), TSQLQuery::kPacketRecords);  // no further rows read
}
