// Another program using the database file while the editor is open: a short
// read across a commit, and commits into a WAL-mode file.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <QToolButton>
#include <QtTest/QTest>

#include <chrono>

#include "lib/data/sql_query.h"
#include "support/database_file.h"
#include "support/dialogs.h"
#include "support/editor_session.h"
#include "support/other_program.h"
#include "support/sql_recorder.h"

namespace {

using namespace std::chrono_literals;

class OtherProgramsTest : public ::testing::Test {
 protected:
  std::string Path() { return session.DatabasePath(); }
  std::optional<std::string> NameOf(const std::string& code) {
    return QueryValue(Path(), "SELECT NAME FROM ELLIPSOIDS WHERE CODE = '" + code + "'");
  }
  std::string CountOf(const std::string& code) {
    return QueryValue(Path(), "SELECT COUNT(*) FROM ELLIPSOIDS WHERE CODE = '" + code + "'")
        .value();
  }
  void Click(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); }
  void Next() { Click(form->DBNavigator1->Button(nbNext)); }

  EditorSession session;
  DialogAnswers answers;
  TfrmSetEllipsoid* form = nullptr;
};

}  // namespace

TEST_F(OtherProgramsTest, ACommitWaitsForAShortReadByAnotherProgram) {
  session.CreateSampleDatabase();
  form = session.Start();
  TypeInto(form->dbcboEllipsoidName, "Written past a reader");
  {
    OtherProgramLock reader(Path());
    reader.ReleaseAfter(1000ms);
    Click(form->cmdApply);
    EXPECT_TRUE(reader.Releasing());  // the commit waited for the read to end
  }
  EXPECT_TRUE(answers.Seen().empty());
  EXPECT_FALSE(form->cmdApply->isEnabled());
  EXPECT_EQ(NameOf("1024"), "Written past a reader");

  Next();
  ASSERT_EQ(form->dbtxtEllipsoidCode->Text(), "1025");
  answers.Expect(PressEnter());  // the confirmation
  {
    OtherProgramLock reader(Path());
    reader.ReleaseAfter(1000ms);
    Click(form->cmdDelete);
    EXPECT_TRUE(reader.Releasing());
  }
  EXPECT_EQ(answers.Seen().size(), 1u);
  EXPECT_EQ(CountOf("1025"), "0");
}

// In WAL mode the editor reads from a snapshot; once another program has
// committed, a write from that snapshot is refused by SQLite. The editor lets
// the stale snapshot go and runs the write again on the same click, so the
// user sees no error; what the editor committed before stays, and stepping
// reaches every row, the other program's included.
TEST_F(OtherProgramsTest, InAWalFileAWriteAfterAnotherProgramsCommitGoesInOnTheSameClick) {
  session.CreateSampleDatabase();
  ExecSql(Path(), "PRAGMA journal_mode=WAL");
  form = session.Start();

  ExecSql(Path(), "UPDATE ELLIPSOIDS SET NAME = 'Other program' WHERE CODE = '7030'");
  Next();
  ASSERT_EQ(form->dbtxtEllipsoidCode->Text(), "1025");
  answers.Expect(PressEnter());  // the confirmation
  Click(form->cmdDelete);
  EXPECT_EQ(answers.Seen().size(), 1u);
  EXPECT_EQ(CountOf("1025"), "0");
  EXPECT_EQ(form->dbtxtEllipsoidCode->Text(), "1024");  // reloaded

  ExecSql(Path(), "UPDATE ELLIPSOIDS SET NAME = 'Other program again' WHERE CODE = '7030'");
  ExecSql(Path(), "INSERT INTO ELLIPSOIDS VALUES ('Added by another program', 'OTHER', 1, 1, 1)");
  TypeInto(form->dbcboEllipsoidName, "Editor");
  Click(form->cmdApply);
  EXPECT_EQ(answers.Seen().size(), 1u);
  EXPECT_FALSE(form->cmdApply->isEnabled());
  EXPECT_EQ(NameOf("1024"), "Editor");

  const int rows = std::stoi(QueryValue(Path(), "SELECT COUNT(*) FROM ELLIPSOIDS").value());
  for (int i = 1; i < rows; ++i) Next();
  EXPECT_EQ(form->BrowseRecordSet()->RecNo(), rows);
  EXPECT_EQ(form->dbtxtEllipsoidCode->Text(), "OTHER");

  EXPECT_EQ(CountOf("1025"), "0");  // what Delete committed stays
  EXPECT_EQ(NameOf("7030"), "Other program again");
  Click(form->cmdCancel);
  EXPECT_EQ(answers.Seen().size(), 1u);
  EXPECT_EQ(IntegrityCheck(Path()), "ok");
}
