// A COMMIT that fails: the transaction follows what SQLite did with it.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "lib/data/database_error.h"
#include "lib/data/database_objects.h"
#include "support/database_file.h"
#include "support/other_program.h"
#include "support/small_disk.h"
#include "support/sql_recorder.h"
#include "support/temp_dir.h"

namespace {

// Replaces the statement's text before running it, so a test can send several different commands
// through one statement object.
void Exec(TSQLQuery& statement, const std::string& sql) {
  statement.SQL.SetText(sql);
  statement.ExecSQL();
}

}  // namespace

TEST(CommitFaults, AFullDiskEndsTheTransactionAndTheNextWriteBeginsANewOne) {
  SmallDisk disk(256);
  if (!disk.Mounted()) GTEST_SKIP() << "mounting a tmpfs was refused: no full disk to test";
  const std::string path = disk.File("datums.s3db");
  CreateSampleDatabase(path);
  SqlRecorder recorder;
  TDatabaseObjects db;
  db.Open(path, "SELECT * FROM ELLIPSOIDS");
  const auto statement = db.NewStatement();
  disk.FillLeaving(64);
  // The insert itself succeeds, because SQLite can hold the changed pages in its cache. The lack
  // of room shows only when COMMIT has to write them.
  Exec(*statement, "INSERT INTO ELLIPSOIDS (NAME, CODE) VALUES (zeroblob(300000), 'big')");
  try {
    db.transaction.CommitRetaining();
    FAIL() << "the commit found room";
  } catch (const EDatabaseError& error) {
    EXPECT_STREQ(error.what(), "database or disk is full");
  }
  // SQLite has already rolled the transaction back. If Active stayed true, the next write would go
  // out without a BEGIN.
  EXPECT_FALSE(db.transaction.Active());
  EXPECT_EQ(recorder.Statements().back(), "COMMIT");  // no BEGIN after the failed COMMIT
  disk.RemoveFiller();
  recorder.Clear();
  // The same statement object is used again, and running it has to begin a transaction by itself.
  Exec(*statement, "UPDATE ELLIPSOIDS SET NAME = 'after the fault' WHERE CODE = '7030'");
  EXPECT_EQ(recorder.Statements().front(), "BEGIN");
  db.transaction.CommitRetaining();
  db.query.Close();
  db.connection.Close();  // one ROLLBACK, no "no transaction is active" trap
  EXPECT_EQ(QueryValue(path, "SELECT NAME FROM ELLIPSOIDS WHERE CODE = '7030'"), "after the fault");
  // The blob row went with the failed transaction; the later commit must not bring it back.
  EXPECT_EQ(QueryValue(path, "SELECT COUNT(*) FROM ELLIPSOIDS WHERE CODE = 'big'"), "0");
  EXPECT_EQ(IntegrityCheck(path), "ok");
}

TEST(CommitFaults, ABusyCommitKeepsTheTransactionAndSendsNoBegin) {
  TempDir dir;
  const std::string path = dir.File("datums.s3db");
  CreateSampleDatabase(path);
  SqlRecorder recorder;
  TDatabaseObjects db;
  db.Open(path, "SELECT * FROM ELLIPSOIDS");
  const auto statement = db.NewStatement();
  Exec(*statement, "UPDATE ELLIPSOIDS SET NAME = 'busy' WHERE CODE = '7030'");
  // The lock is taken after the update has run, so it is the COMMIT that meets it.
  OtherProgramLock reader(path);
  recorder.Clear();
  EXPECT_THROW(db.transaction.CommitRetaining(), EDatabaseError);
  // A COMMIT refused as busy leaves SQLite's transaction open, and a BEGIN inside an open
  // transaction is an error.
  EXPECT_EQ(recorder.Statements(), std::vector<std::string>{"COMMIT"});
  EXPECT_TRUE(db.transaction.Active());
  reader.Release();
  // With the reader gone, repeating the commit is enough: the update is still pending in the same
  // transaction and is not run again.
  db.transaction.CommitRetaining();
  db.connection.Close();
  EXPECT_EQ(QueryValue(path, "SELECT NAME FROM ELLIPSOIDS WHERE CODE = '7030'"), "busy");
}
