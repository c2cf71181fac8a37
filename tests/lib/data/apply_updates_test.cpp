// Writing the browse record set's change log back with generated statements.
#include <gtest/gtest.h>

#include <functional>

#include "lib/data/database_error.h"
#include "lib/data/database_objects.h"
#include "support/database_file.h"
#include "support/error_of.h"
#include "support/sql_recorder.h"
#include "support/temp_dir.h"

namespace {

// Members are built in the order declared: path needs dir before it, and recorder is built before
// db and destroyed after it.
class ApplyUpdatesTest : public ::testing::Test {
 protected:
  void SetUp() override { CreateSampleDatabase(path); }

  std::vector<std::string> WriteStatements() {
    std::vector<std::string> out;
    for (const std::string& sql : recorder.Expanded())
      if (sql.starts_with("insert") || sql.starts_with("update") || sql.starts_with("delete"))
        out.push_back(sql);
    return out;
  }

  TempDir dir;
  std::string path = dir.File("datums.s3db");
  SqlRecorder recorder;
  TDatabaseObjects db;
};

}  // namespace

TEST_F(ApplyUpdatesTest, ModifyAndInsertEntriesBecomeGeneratedStatements) {
  db.Open(path, "SELECT * FROM ELLIPSOIDS");
  db.query.Edit();
  db.query.FieldByName("NAME").SetAsString("CGCS 2000");
  db.query.FieldByName("CODE").SetAsString("1000");
  // Next posts the edit of row 1 into the log; Insert then opens a new row before row 2.
  db.query.Next();
  db.query.Insert();
  db.query.FieldByName("NAME").SetAsString("Test");
  db.query.FieldByName("CODE").SetAsString("9999");
  db.query.FieldByName("A").SetAsFloat(6378000);
  recorder.Clear();
  // The new row has not been posted. ApplyUpdates settles it first, which is why its insert is
  // sent as well.
  db.query.ApplyUpdates();
  // The update sets every column, though only NAME and CODE were changed. The insert names just
  // the three columns given a value, so B and INV_F are left out.
  EXPECT_EQ(recorder.Statements(),
            (std::vector<std::string>{
                "update ELLIPSOIDS set \"NAME\"=?,\"CODE\"=?,\"A\"=?,\"B\"=?,\"INV_F\"=? "
                "where (\"CODE\"= ?)",
                "insert into ELLIPSOIDS (\"NAME\",\"CODE\",\"A\") values (?,?,?)"}));
  // The row is found by its old key, '1024', while CODE is set to '1000'. A where clause built
  // from the new value would match no row.
  EXPECT_EQ(WriteStatements()[0],
            "update ELLIPSOIDS set \"NAME\"='CGCS 2000',\"CODE\"='1000',\"A\"=6378137.0,"
            "\"B\"=6356752.31414036,\"INV_F\"=298.257222101 where (\"CODE\"= '1024')");
  EXPECT_TRUE(db.query.PendingUpdates().empty());
  EXPECT_EQ(db.query.FieldByName("CODE").AsString(), "9999");  // current row restored
  // QueryValue gets only the path, so the writes must be committed before it can find them in the
  // file.
  db.transaction.CommitRetaining();
  EXPECT_EQ(QueryValue(path, "SELECT NAME FROM ELLIPSOIDS WHERE CODE = '1000'"), "CGCS 2000");
  EXPECT_EQ(QueryValue(path, "SELECT A FROM ELLIPSOIDS WHERE CODE = '9999'"), "6378000.0");
}

TEST_F(ApplyUpdatesTest, EachKindIsGeneratedOnceAndReused) {
  db.Open(path, "SELECT * FROM ELLIPSOIDS");
  // Each Next posts the edit before it, so the log ends with three modify entries, for n0, n1 and
  // n2.
  for (int i = 0; i < 3; ++i) {
    db.query.Edit();
    db.query.FieldByName("NAME").SetAsString(std::string("n").append(std::to_string(i)));
    db.query.Next();
  }
  recorder.Clear();
  db.query.ApplyUpdates();
  EXPECT_EQ(WriteStatements().size(), 3u);
  // Three runs of one prepared statement: sqlite3_sql is the same text.
  EXPECT_EQ(recorder.Statements()[0], recorder.Statements()[2]);
}

TEST_F(ApplyUpdatesTest, AnEmptyLogSendsNothing) {
  db.Open(path, "SELECT * FROM ELLIPSOIDS");
  db.query.Next();
  recorder.Clear();
  db.query.ApplyUpdates();
  EXPECT_TRUE(recorder.Statements().empty());
  // Next moved from row 1 to row 2, and an empty write-back must leave the current row there.
  EXPECT_EQ(db.query.RecNo(), 2);
}

TEST_F(ApplyUpdatesTest, WithoutPrimaryKeyTheUpdateCannotBeGenerated) {
  // With neither a primary key nor an index, no field can go into the where clause, so an update
  // could not be aimed at one row.
  ExecSql(path, "CREATE TABLE NOKEY (NAME TEXT, CODE TEXT); INSERT INTO NOKEY VALUES ('a','1');");
  db.Open(path, "SELECT * FROM NOKEY");
  db.query.Edit();
  db.query.FieldByName("NAME").SetAsString("b");
  db.query.Post();
  recorder.Clear();
  EXPECT_EQ(ErrorOf<EUpdateError>([&] { db.query.ApplyUpdates(); }),
            "An error occured while applying the updates in a record: No update query specified "
            "and failed to generate one. (No fields for inclusion in where statement found)");
  // The failure comes while the statement is being generated, before SQLite is sent anything.
  EXPECT_TRUE(recorder.Statements().empty());
}

// Three entries are logged, for rows 1, 2 and 3. The second fails on its key, so the first is
// written, the second stays in the log and the third is not tried.
TEST_F(ApplyUpdatesTest, AFailingEntryStopsTheLoopAndWrittenEntriesAreNotSentAgain) {
  db.Open(path, "SELECT * FROM ELLIPSOIDS");
  db.query.Edit();
  db.query.FieldByName("NAME").SetAsString("written");
  db.query.Next();
  db.query.Edit();
  db.query.FieldByName("CODE").SetAsString("1024");  // collides with the first row's key
  db.query.Next();
  db.query.Edit();
  db.query.FieldByName("NAME").SetAsString("never reached");
  db.query.Post();
  recorder.Clear();
  EXPECT_EQ(ErrorOf<EUpdateError>([&] { db.query.ApplyUpdates(); }),
            "An error occured while applying the updates in a record: UNIQUE constraint "
            "failed: ELLIPSOIDS.CODE");
  // The refused update counts too: it had begun to run when the constraint stopped it. The third
  // entry would have made three.
  EXPECT_EQ(WriteStatements().size(), 2u);
  EXPECT_EQ(db.query.PendingUpdates().size(), 2u);  // the written one left the log
  EXPECT_EQ(db.query.RecNo(), 3);
  // Back to row 2, whose entry failed, to give it a key that no other row has. The new edit goes
  // into the entry already in the log, so two entries still wait.
  db.query.Prior();
  db.query.Edit();
  db.query.FieldByName("CODE").SetAsString("1025x");
  db.query.Post();
  recorder.Clear();
  db.query.ApplyUpdates();
  // These are rows 2 and 3. Had row 1 been sent again, there would be three.
  EXPECT_EQ(WriteStatements().size(), 2u);
  db.transaction.CommitRetaining();
  EXPECT_EQ(QueryValue(path, "SELECT COUNT(*) FROM ELLIPSOIDS WHERE NAME = 'written'"), "1");
}

TEST_F(ApplyUpdatesTest, NamesFromTheFileAreQuotedAndCannotChangeTheStatements) {
  // This is the name as the record set reports it, with one quote character. Inside a quoted SQL
  // identifier that character is doubled, as in the CREATE TABLE below.
  const std::string column = "we\"ird; DROP TABLE ELLIPSOIDS; --";
  ExecSql(path, "CREATE TABLE H (\"" + std::string("we\"\"ird; DROP TABLE ELLIPSOIDS; --") +
                    "\" TEXT PRIMARY KEY, V TEXT);"
                    "CREATE INDEX \"idx \"\"; DROP TABLE ELLIPSOIDS\" ON H (V);"
                    "INSERT INTO H VALUES ('k', 'v');");
  db.Open(path, "SELECT * FROM H");
  EXPECT_EQ(db.query.Field(0).FieldName(), column);
  EXPECT_TRUE(db.query.Field(0).ProviderFlags & pfInKey);
  db.query.Edit();
  db.query.FieldByName("V").SetAsString("w");
  db.query.Next();
  db.query.Insert();
  db.query.Field(0).SetAsString("k2");
  db.query.Post();
  db.query.ApplyUpdates();
  db.transaction.CommitRetaining();
  EXPECT_EQ(QueryValue(path, "SELECT V FROM H WHERE rowid = 1"), "w");
  EXPECT_EQ(QueryValue(path, "SELECT COUNT(*) FROM H"), "2");
  // The sample table still has its 49 rows, so the DROP TABLE text inside the names was never run
  // as SQL.
  EXPECT_EQ(QueryValue(path, "SELECT COUNT(*) FROM ELLIPSOIDS"), "49");
  // The recorder is not cleared in this test, so the key queries sent by the opening are still in
  // its list.
  bool sawIndexInfo = false;
  for (const std::string& sql : recorder.Statements())
    sawIndexInfo |= sql == "PRAGMA index_info(\"idx \"\"; DROP TABLE ELLIPSOIDS\");";
  EXPECT_TRUE(sawIndexInfo);
}

TEST_F(ApplyUpdatesTest, ClosedRecordSetRefusesTheWriteBack) {
  try {
    db.query.ApplyUpdates();
    FAIL();
  } catch (const EDatabaseError& error) {
    EXPECT_STREQ(error.what(), "Operation cannot be performed on an inactive dataset");
  }
}

// The write-back's prepared statements end with the record set: the
// connection can close its handle after a write-back.
TEST_F(ApplyUpdatesTest, TheConnectionClosesAfterAWriteBack) {
  db.Open(path, "SELECT * FROM ELLIPSOIDS");
  db.query.Edit();
  db.query.FieldByName("NAME").SetAsString("Written back");
  db.query.Post();
  db.query.ApplyUpdates();
  // The record set has not been closed first, so Close has to deal with its select as well as with
  // the update that ApplyUpdates prepared.
  EXPECT_NO_THROW(db.connection.Close());
  EXPECT_FALSE(db.connection.Connected());
}
