// Reading on a packet at a time without moving, and moving straight to a row
// as the arrows would.
#include <gtest/gtest.h>

#include "lib/data/database_objects.h"
#include "support/database_file.h"
#include "support/temp_dir.h"

namespace {

class LocateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ExecSql(path,
            "CREATE TABLE ELLIPSOIDS (NAME VARCHAR(50), CODE VARCHAR(8) PRIMARY KEY, A DOUBLE,"
            " B DOUBLE, INV_F DOUBLE);"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 25)"
            " INSERT INTO ELLIPSOIDS SELECT 'row ' || i, i, 6378000 + i, 6357000 + i, 298 FROM n;");
    db.Open(path, "SELECT * FROM ELLIPSOIDS");
  }
  TSQLQuery& Query() { return db.query; }
  std::string Code() { return Query().FieldByName("CODE").AsString(); }

  TempDir dir;
  std::string path = dir.File("rows.s3db");
  TDatabaseObjects db;
};

}  // namespace

TEST_F(LocateTest, FetchMoreReadsOnePacketAndMovesNothing) {
  const int expected[] = {10, 5, 0};
  int held = 10;
  for (int added : expected) {
    EXPECT_EQ(Query().AllRowsRead(), added == 0);
    EXPECT_EQ(Query().FetchMore(), added);
    held += added;
    EXPECT_EQ(Query().RecordCount(), held);
    EXPECT_EQ(Query().RecNo(), 1);
  }
  EXPECT_TRUE(Query().AllRowsRead());
  EXPECT_EQ(std::get<std::string>(Query().Row(24)[1]), "25");
}

TEST_F(LocateTest, MoveToRowSettlesFirstAndClearsBothFlags) {
  Query().FetchMore();
  Query().Edit();
  Query().FieldByName("NAME").SetAsString("renamed");
  Query().MoveToRow(&Query().Row(14));
  EXPECT_EQ(Code(), "15");
  EXPECT_EQ(Query().State(), TDataSetState::dsBrowse);
  EXPECT_FALSE(Query().Bof());
  EXPECT_FALSE(Query().Eof());
  ASSERT_EQ(Query().PendingUpdates().size(), 1u);  // the edit was posted
  EXPECT_EQ(std::get<std::string>(Query().Row(0)[0]), "renamed");
}

// A new row that nothing was typed into is dropped on the way, as by Next;
// the row reached is the same row, though its position has shifted.
TEST_F(LocateTest, MoveToRowDropsAnEmptyNewRow) {
  const TRow* fifth = &Query().Row(4);
  Query().Insert();
  ASSERT_EQ(Query().RecordCount(), 11);
  Query().MoveToRow(fifth);
  EXPECT_EQ(Query().RecordCount(), 10);
  EXPECT_EQ(Code(), "5");
  EXPECT_EQ(Query().RecNo(), 5);
}

TEST_F(LocateTest, MoveToTheCurrentRowDoesNothing) {
  Query().Edit();
  Query().FieldByName("NAME").SetAsString("renamed");
  Query().MoveToRow(&Query().Row(0));
  EXPECT_EQ(Query().State(), TDataSetState::dsEdit);
  EXPECT_TRUE(Query().PendingUpdates().empty());
}
