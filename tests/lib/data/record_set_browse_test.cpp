// The browse record set: lazy fetching, the current row and its flags, edits
// in memory and the change log.
#include <gtest/gtest.h>

#include "lib/data/database_error.h"
#include "lib/data/database_objects.h"
#include "support/database_file.h"
#include "support/sql_recorder.h"
#include "support/temp_dir.h"

namespace {

// A table of `rows` rows: CODE "1" .. "n", NAME "row 1" .. "row n".
std::string NumberedTable(int rows) {
  // An empty table needs its own text: the recursive query below yields its first row before it
  // tests the limit, so zero would still insert one row.
  if (rows == 0)
    return "CREATE TABLE ELLIPSOIDS (NAME VARCHAR(50), CODE VARCHAR(8) PRIMARY KEY, A DOUBLE,"
           " B DOUBLE, INV_F DOUBLE);";
  // With rows = 3 the query starts at 1 and adds i + 1 while i is below 3, giving 1, 2 and 3. CODE
  // is a text column, so the numbers are stored as strings.
  return "CREATE TABLE ELLIPSOIDS (NAME VARCHAR(50), CODE VARCHAR(8) PRIMARY KEY, A DOUBLE,"
         " B DOUBLE, INV_F DOUBLE);"
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
         std::to_string(rows) +
         ") INSERT INTO ELLIPSOIDS SELECT 'row ' || i, i, 6378000 + i, 6357000 + i, 298 FROM n;";
}

// Rows stepped by the select since the recorder last cleared.
int SelectRows(const SqlRecorder& recorder) {
  int rows = 0;
  bool inSelect = false;
  for (const SqlEvent& event : recorder.Events()) {
    if (event.kind == SqlEvent::Statement) inSelect = event.sql.starts_with("SELECT");
    if (event.kind == SqlEvent::Row && inSelect) ++rows;
  }
  return rows;
}

// Each test calls Create with the number of rows it needs, before it opens the record set.
class BrowseTest : public ::testing::Test {
 protected:
  void Create(int rows) { ExecSql(path, NumberedTable(rows)); }
  std::string Code() { return db.query.FieldByName("CODE").AsString(); }

  TempDir dir;
  std::string path = dir.File("rows.s3db");
  SqlRecorder recorder;
  TDatabaseObjects db;
};

}  // namespace

TEST_F(BrowseTest, RowsAreFetchedTenAtATimeAsTheCurrentRowMoves) {
  Create(25);
  db.Open(path, "SELECT * FROM ELLIPSOIDS");
  EXPECT_EQ(SelectRows(recorder), 10);
  // Nine moves lead from row 1 to row 10, the last one fetched, so nothing more is read yet.
  for (int i = 1; i < 10; ++i) db.query.Next();
  EXPECT_EQ(Code(), "10");
  EXPECT_EQ(SelectRows(recorder), 10);
  db.query.Next();
  EXPECT_EQ(Code(), "11");
  EXPECT_EQ(SelectRows(recorder), 20);
  // Ten moves lead from row 11 to row 21. That needs the third packet, and only five rows are left
  // for it, so the count stops at 25.
  for (int i = 11; i < 21; ++i) db.query.Next();
  EXPECT_EQ(SelectRows(recorder), 25);
  // Four of these moves reach row 25; the others find no further row and stay there.
  for (int i = 0; i < 10; ++i) db.query.Next();
  EXPECT_EQ(Code(), "25");
  EXPECT_TRUE(db.query.Eof());
  EXPECT_EQ(db.query.RecordCount(), 25);
}

TEST_F(BrowseTest, BeginAndEndFlags) {
  Create(3);
  db.Open(path, "SELECT * FROM ELLIPSOIDS");
  EXPECT_TRUE(db.query.Bof());
  EXPECT_FALSE(db.query.Eof());
  db.query.Next();
  db.query.Next();
  EXPECT_FALSE(db.query.Bof());
  EXPECT_FALSE(db.query.Eof());  // the last row reached by moving: Next still possible
  // This move finds no row after the third: the current row stays and only the flag changes.
  db.query.Next();
  EXPECT_EQ(Code(), "3");
  EXPECT_TRUE(db.query.Eof());
  db.query.Prior();
  db.query.Prior();
  EXPECT_EQ(Code(), "1");
  EXPECT_FALSE(db.query.Bof());  // the first row reached by moving back
  db.query.Prior();
  EXPECT_EQ(Code(), "1");
  EXPECT_TRUE(db.query.Bof());
}

TEST_F(BrowseTest, AnEmptyTableHasNoRowAndAnEditAppendsOne) {
  Create(0);
  db.Open(path, "SELECT * FROM ELLIPSOIDS");
  EXPECT_TRUE(db.query.IsEmpty());
  EXPECT_TRUE(db.query.Bof());
  EXPECT_TRUE(db.query.Eof());
  EXPECT_TRUE(db.query.FieldByName("CODE").IsNull());
  db.query.Edit();
  // With no row to edit, Edit starts a new one instead. Eof stays set and Bof does not, which
  // marks the row as appended at the end.
  EXPECT_EQ(db.query.State(), TDataSetState::dsInsert);
  EXPECT_FALSE(db.query.Bof());
  EXPECT_TRUE(db.query.Eof());
  EXPECT_EQ(db.query.RecordCount(), 1);
}

TEST_F(BrowseTest, InsertPlacesTheNewRowBeforeTheCurrentAndCancelRestoresIt) {
  Create(5);
  db.Open(path, "SELECT * FROM ELLIPSOIDS");
  db.query.Next();
  db.query.Next();
  db.query.Insert();
  EXPECT_EQ(db.query.State(), TDataSetState::dsInsert);
  // The new row takes number 3 and pushes the old row 3 down. Cancel removes it, so number 3 is
  // the old row again.
  EXPECT_EQ(db.query.RecNo(), 3);
  EXPECT_TRUE(db.query.FieldByName("CODE").IsNull());
  EXPECT_FALSE(db.query.Modified());
  db.query.Cancel();
  EXPECT_EQ(db.query.RecNo(), 3);
  EXPECT_EQ(Code(), "3");
  EXPECT_EQ(db.query.RecordCount(), 5);
}

TEST_F(BrowseTest, MovingPostsAnEditedRowIntoTheLogAndNothingReachesTheDatabase) {
  Create(5);
  db.Open(path, "SELECT * FROM ELLIPSOIDS");
  db.query.Next();
  db.query.Edit();
  db.query.FieldByName("NAME").SetAsString("first change");
  db.query.Next();  // posts
  db.query.Prior();
  db.query.Edit();
  db.query.FieldByName("NAME").SetAsString("second change");
  db.query.Post();
  // Two posts of one row make one entry: it has the latest values, and its old values are still
  // those read from the database, not the first change.
  const auto pending = db.query.PendingUpdates();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].kind, TUpdateKind::ukModify);
  EXPECT_EQ(std::get<std::string>(pending[0].values[0]), "second change");
  EXPECT_EQ(std::get<std::string>(pending[0].oldValues[0]), "row 2");
  // Posting only fills the log; the file keeps the old name until ApplyUpdates and a commit.
  EXPECT_EQ(QueryValue(path, "SELECT NAME FROM ELLIPSOIDS WHERE CODE = '2'"), "row 2");
}

TEST_F(BrowseTest, TheModifiedFlagSurvivesPostAndCancelUntilANewRow) {
  Create(5);
  db.Open(path, "SELECT * FROM ELLIPSOIDS");
  db.query.Edit();
  db.query.FieldByName("NAME").SetAsString("x");
  db.query.Post();
  EXPECT_TRUE(db.query.Modified());
  db.query.Next();
  db.query.Edit();  // unchanged, yet settling posts it: the flag is still set
  db.query.Next();
  // One entry is for row 1 and the other for row 2, which was posted without a change.
  EXPECT_EQ(db.query.PendingUpdates().size(), 2u);
  // Insert clears the flag, and that is why the next move drops the new row instead of posting it.
  db.query.Insert();
  EXPECT_FALSE(db.query.Modified());
  db.query.Next();  // an untouched new row is dropped
  EXPECT_EQ(db.query.RecordCount(), 5);
  EXPECT_EQ(db.query.PendingUpdates().size(), 2u);
}

TEST_F(BrowseTest, AReadOnlySelectRefusesNewRows) {
  Create(2);
  // The select reads from two sources, so the record set has no single table to write to and opens
  // read-only.
  db.Open(path, "SELECT * FROM ELLIPSOIDS a, ELLIPSOIDS b");
  EXPECT_FALSE(db.query.CanModify());
  try {
    db.query.Insert();
    FAIL();
  } catch (const EDatabaseError& error) {
    EXPECT_STREQ(error.what(), "Dataset is read-only.");
  }
}
