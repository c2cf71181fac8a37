// A table at SQLite's column limit (2,000 columns by default): the window's
// select already returns as many columns as SQLite allows, so no rowid can
// be read beside them, and the window still opens, shows, steps and writes.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <QToolButton>
#include <QtTest/QTest>

#include "support/database_file.h"
#include "support/dialogs.h"
#include "support/editor_session.h"
#include "support/sql_recorder.h"

TEST(ColumnLimit, ATableOfAsManyColumnsAsSqliteAllowsOpensAndIsWritten) {
  EditorSession session;
  const std::string path = session.DatabasePath();
  std::string columns = "NAME TEXT, CODE TEXT, A DOUBLE, B DOUBLE, INV_F DOUBLE";
  for (int i = 6; i <= 2000; ++i) columns += ", X" + std::to_string(i);
  // No key: the rows are known by their values.
  ExecSql(path, "CREATE TABLE ELLIPSOIDS (" + columns +
                    ");"
                    "INSERT INTO ELLIPSOIDS (NAME, CODE, A, B, INV_F, X2000) VALUES"
                    " ('WGS 84', '7030', 6378137, 6356752.3142451793, 298.257223563, 'last'),"
                    " ('Bessel 1841', '7004', 6377397.155, 6356078.962818189, 299.1528128, 1);");
  {
    UntracedScope untraced;
    sqlite3* probe = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &probe), SQLITE_OK);
    ASSERT_EQ(sqlite3_limit(probe, SQLITE_LIMIT_COLUMN, -1), 2000);
    sqlite3_close(probe);
  }
  ASSERT_EQ(QueryValue(path, "SELECT COUNT(*) FROM pragma_table_info('ELLIPSOIDS')"), "2000");

  SqlRecorder recorder;
  DialogAnswers answers;
  TfrmSetEllipsoid* form = session.Start();
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(answers.Seen().empty());
  const std::vector<std::string> opened = recorder.Statements();
  EXPECT_NE(std::find(opened.begin(), opened.end(), "SELECT * FROM ELLIPSOIDS"), opened.end());
  EXPECT_EQ(form->dbcboEllipsoidName->Text(), "WGS 84");
  EXPECT_EQ(form->dbtxtEllipsoidCode->Text(), "7030");
  EXPECT_EQ(form->dbtxtSemiMajorAxis->Text(), "6378137");
  EXPECT_EQ(form->dbtxtFlattening->Text(), "298.257223563");

  QTest::mouseClick(form->DBNavigator1->Button(nbNext), Qt::LeftButton);
  EXPECT_EQ(form->dbtxtEllipsoidCode->Text(), "7004");
  EXPECT_EQ(form->dbtxtSemiMajorAxis->Text(), "6377397.155");

  // Apply writes through the same connection; the other columns stay.
  TypeInto(form->dbtxtFlattening, "299.15281285");
  QTest::mouseClick(form->cmdApply, Qt::LeftButton);
  EXPECT_TRUE(answers.Seen().empty());
  EXPECT_FALSE(form->cmdApply->isEnabled());
  EXPECT_EQ(
      QuerySql(path, "SELECT CODE, INV_F, X2000 FROM ELLIPSOIDS ORDER BY rowid"),
      (std::vector<SqlRow>{{"7030", "298.257223563", "last"}, {"7004", "299.15281285", "1"}}));
}
