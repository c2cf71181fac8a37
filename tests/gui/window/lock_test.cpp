// What another program sees while the window is open: it can read the file
// but not write it, before and after the editor's own writes, until the
// window closes.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <QtTest/QTest>

#include "support/database_file.h"
#include "support/dialogs.h"
#include "support/editor_session.h"
#include "support/sql_recorder.h"

namespace {

// The result code of `sql` run by a program of its own on `path`, waiting for
// no lock.
int OtherProgramRuns(const std::string& path, const char* sql) {
  UntracedScope untraced;
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return rc;
}

constexpr const char* kRead = "SELECT COUNT(*) FROM ELLIPSOIDS";
constexpr const char* kWrite = "UPDATE ELLIPSOIDS SET NAME = NAME || '!' WHERE CODE = '7030'";

}  // namespace

TEST(Lock, OtherProgramsReadButCannotWriteUntilTheWindowCloses) {
  EditorSession session;
  session.CreateSampleDatabase();
  DialogAnswers answers;
  TfrmSetEllipsoid* form = session.Start();
  const std::string path = session.DatabasePath();

  EXPECT_EQ(OtherProgramRuns(path, kRead), SQLITE_OK);
  EXPECT_EQ(OtherProgramRuns(path, kWrite), SQLITE_BUSY);

  // After the editor's own write and commit the next transaction holds the
  // file again.
  QTest::mouseClick(form->cmdApply, Qt::LeftButton);
  ASSERT_TRUE(answers.Seen().empty());
  ASSERT_FALSE(form->cmdApply->isEnabled());
  EXPECT_EQ(OtherProgramRuns(path, kRead), SQLITE_OK);
  EXPECT_EQ(OtherProgramRuns(path, kWrite), SQLITE_BUSY);

  session.CloseBox();
  EXPECT_EQ(OtherProgramRuns(path, kWrite), SQLITE_OK);
}
