// Statement objects: binding by mark position and the value types SQLite gets.
#include <gtest/gtest.h>

#include "lib/data/database_error.h"
#include "lib/data/database_objects.h"
#include "support/database_file.h"
#include "support/sql_recorder.h"
#include "support/temp_dir.h"

namespace {

// Runs single SQL statements with named parameters against a fresh sample database and checks what
// reaches SQLite and what ends up in the file. A test sets the SQL text, gives values by name and
// calls ExecSQL, which works inside a transaction. Results are then read through the file's path,
// so the tests that look there commit first. A recorder captures the SQL where the text itself
// matters.
class StatementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateSampleDatabase(path);
    db.connection.DatabaseName = path;
  }
  // Another connection to the file sees only committed changes, so this must come before
  // QueryValue checks a write.
  void Commit() { db.transaction.CommitRetaining(); }

  // Members are built in this order and destroyed in reverse: path needs dir, statement needs db,
  // and the directory outlives the connection to the file in it.
  TempDir dir;
  std::string path = dir.File("datums.s3db");
  SqlRecorder recorder;
  TDatabaseObjects db;
  const std::unique_ptr<TSQLQuery> statement = db.NewStatement();
};

}  // namespace

TEST_F(StatementTest, UpdateBindsTheCodeAtPositionFiveThoughItIsSetSecond) {
  statement->SQL.SetText(
      "UPDATE ELLIPSOIDS SET NAME=:NAME,A=:A,B=:B,INV_F=:INV_F WHERE CODE=:CODE");
  statement->ParamByName("NAME").SetAsString("WGS 84");
  // The lower-case name still finds :CODE.
  statement->ParamByName("code").SetAsString("7030");
  statement->ParamByName("A").SetAsFloat(6378137);
  statement->ParamByName("B").SetAsFloat(6356752.314245179);
  statement->ParamByName("INV_F").SetAsFloat(298.257223563);
  // Drops whatever was recorded earlier, so that index 0 is the BEGIN and index 1 the update.
  recorder.Clear();
  statement->ExecSQL();
  ASSERT_EQ(recorder.Statements().size(), 2u);  // BEGIN, then the update
  // The names are gone by the time SQLite sees the text, so each value has to be bound by the
  // position of its mark.
  EXPECT_EQ(recorder.Statements()[1], "UPDATE ELLIPSOIDS SET NAME=?,A=?,B=?,INV_F=? WHERE CODE=?");
  // The expanded text prints doubles to 15 significant digits, hence 6356752.31424518 for the
  // bound 6356752.314245179.
  EXPECT_EQ(recorder.Expanded()[1],
            "UPDATE ELLIPSOIDS SET NAME='WGS 84',A=6378137.0,B=6356752.31424518,"
            "INV_F=298.257223563 WHERE CODE='7030'");
}

TEST_F(StatementTest, EmptyTextIsBoundAsTextNotNull) {
  ExecSql(path,
          "INSERT INTO ELLIPSOIDS (NAME, CODE) VALUES ('empty code', '');"
          "CREATE TABLE NOKEY (CODE TEXT); INSERT INTO NOKEY VALUES (''), (NULL);");
  // Comparing with NULL is never true in SQL. Were the empty text bound as NULL, nothing would be
  // deleted and two rows would remain instead of one.
  statement->SQL.SetText("DELETE FROM NOKEY WHERE CODE = :CODE");
  statement->ParamByName("CODE").SetAsString("");
  statement->ExecSQL();
  Commit();
  EXPECT_EQ(QueryValue(path, "SELECT COUNT(*) FROM NOKEY WHERE CODE IS NULL"), "1");
  EXPECT_EQ(QueryValue(path, "SELECT COUNT(*) FROM NOKEY"), "1");
}

TEST_F(StatementTest, TextIsBoundAsItsUtf8Bytes) {
  const std::string thai = "\xE0\xB8\x97\xE0\xB8\xA3\xE0\xB8\x87\xE0\xB8\xA3\xE0\xB8\xB5";
  statement->SQL.SetText("UPDATE ELLIPSOIDS SET NAME = :NAME WHERE CODE = :CODE");
  statement->ParamByName("NAME").SetAsString(thai);
  statement->ParamByName("CODE").SetAsString("7030");
  statement->ExecSQL();
  Commit();
  // hex() shows the stored bytes themselves, so a conversion undone on reading could not hide.
  EXPECT_EQ(QueryValue(path, "SELECT hex(NAME) FROM ELLIPSOIDS WHERE CODE = '7030'"),
            "E0B897E0B8A3E0B887E0B8A3E0B8B5");
}

TEST_F(StatementTest, PreparesOnceAndRebindsForEachRun) {
  statement->SQL.SetText("UPDATE ELLIPSOIDS SET A = :A WHERE CODE = :CODE");
  statement->ParamByName("CODE").SetAsString("7030");
  statement->ParamByName("A").SetAsFloat(1);
  statement->ExecSQL();
  // Only A is set again; CODE must keep its value from the first run, or the second update would
  // match no row and leave 1.0.
  statement->ParamByName("A").SetAsFloat(2);
  statement->ExecSQL();
  Commit();
  EXPECT_EQ(QueryValue(path, "SELECT A FROM ELLIPSOIDS WHERE CODE = '7030'"), "2.0");
  EXPECT_TRUE(statement->Prepared());
  // New text discards the prepared statement.
  statement->SQL.SetText("SELECT 1");
  EXPECT_FALSE(statement->Prepared());
}

TEST_F(StatementTest, AParameterWithoutValueIsNull) {
  statement->SQL.SetText("UPDATE ELLIPSOIDS SET B = :B WHERE CODE = :CODE");
  statement->ParamByName("CODE").SetAsString("7030");
  // B was never given a value, and the run must overwrite the stored number with NULL rather than
  // fail.
  statement->ExecSQL();
  Commit();
  EXPECT_EQ(QueryValue(path, "SELECT B FROM ELLIPSOIDS WHERE CODE = '7030'"), std::nullopt);
}

TEST_F(StatementTest, HostileTextIsStoredVerbatim) {
  // Spliced into the SQL, the quote would end the literal and the rest would run as statements; a
  // bound value is never parsed.
  const std::string hostile = "x'); DROP TABLE ELLIPSOIDS; --";
  statement->SQL.SetText("UPDATE ELLIPSOIDS SET NAME=:NAME WHERE CODE=:CODE");
  statement->ParamByName("NAME").SetAsString(hostile);
  statement->ParamByName("CODE").SetAsString("7030");
  statement->ExecSQL();
  Commit();
  EXPECT_EQ(QueryValue(path, "SELECT NAME FROM ELLIPSOIDS WHERE CODE = '7030'"), hostile);
}

TEST_F(StatementTest, AConstraintViolationCarriesSqliteText) {
  statement->SQL.SetText("INSERT INTO ELLIPSOIDS (NAME,CODE) VALUES (:NAME,:CODE)");
  statement->ParamByName("NAME").SetAsString("duplicate");
  // This code already belongs to WGS 84 in the sample data.
  statement->ParamByName("CODE").SetAsString("7030");
  try {
    statement->ExecSQL();
    FAIL() << "no error";
  } catch (const EDatabaseError& error) {
    EXPECT_STREQ(error.what(), "UNIQUE constraint failed: ELLIPSOIDS.CODE");
  }
  // The violation undoes only the failed statement; the transaction stays open for the caller to
  // commit or roll back.
  EXPECT_TRUE(db.transaction.Active());
}

TEST_F(StatementTest, RowsAffectedCountsWhatTheLastRunInsertedUpdatedOrDeleted) {
  ExecSql(path,
          "CREATE TABLE NOKEY (CODE TEXT); INSERT INTO NOKEY VALUES ('7030'), ('7030'), ('7019');");
  const struct {
    const char* sql;
    int rows;
  } cases[] = {
      {"UPDATE NOKEY SET CODE = CODE WHERE CODE = '7030'", 2},
      {"UPDATE NOKEY SET CODE = CODE WHERE CODE = 'none'", 0},
      {"DELETE FROM NOKEY WHERE CODE = '7019'", 1},
      {"DELETE FROM NOKEY WHERE CODE = '7019'", 0},
      {"INSERT INTO NOKEY VALUES ('new')", 1},
      {"CREATE TABLE OTHER (X)", -1},  // SQLite's count would still be the insert's
  };
  // The cases run in order on one table: the second DELETE finds nothing because the first removed
  // the row. An update counts matched rows even when the value stays the same.
  for (const auto& c : cases) {
    statement->SQL.SetText(c.sql);
    statement->ExecSQL();
    EXPECT_EQ(statement->RowsAffected(), c.rows) << c.sql;
  }
  // Three rows match here, so a count left over from this run would show as 3 after the failure
  // below.
  statement->SQL.SetText("UPDATE NOKEY SET CODE = 'x'");
  statement->ExecSQL();
  statement->SQL.SetText("UPDATE MISSING SET CODE = 'x'");
  EXPECT_THROW(statement->ExecSQL(), EDatabaseError);
  EXPECT_EQ(statement->RowsAffected(), -1);
}
