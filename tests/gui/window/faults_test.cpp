// Faults a user meets: the file locked, read-only, or the program killed.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <QtTest/QTest>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>

#include "lib/data/sql_query.h"
#include "support/child_process.h"
#include "support/database_file.h"
#include "support/dialogs.h"
#include "support/editor_session.h"
#include "support/immutable.h"
#include "support/other_program.h"
#include "support/sql_recorder.h"

namespace {

// Drives the ellipsoid window through faults of the database file and checks both the text shown
// and the bytes or rows left behind. A test prepares the file, brings in the fault (a lock, the
// immutable flag, a kill or damaged pages), queues Enter for the dialogs it expects, then starts
// the window and clicks its buttons. Answers are queued before the start or click that opens the
// dialog. The result is read from the file itself, not from the window, so a write that only
// looked refused or only looked done would show.
class FaultsTest : public ::testing::Test {
 protected:
  std::string Path() { return session.DatabasePath(); }
  EditorSession session;
  DialogAnswers answers;
};

}  // namespace

TEST_F(FaultsTest, ADatabaseLockedAtStartIsReportedAndTheWindowOpensEmpty) {
  session.CreateSampleDatabase();
  OtherProgramLock other(Path(), OtherProgramLock::kExclusive);
  // Queued before Start, because the message comes up while the window is still starting.
  answers.Expect(PressEnter());
  TfrmSetEllipsoid* form = session.Start();
  // The assertion ends the test on a wrong count, so the index on the next line is always valid.
  ASSERT_EQ(answers.Seen().size(), 1u);
  EXPECT_TRUE(answers.Seen()[0].text.startsWith("database is locked.\n\n"));
  EXPECT_FALSE(form->BrowseRecordSet()->Active());
  EXPECT_EQ(form->dbtxtEllipsoidCode->Text(), "");
  // The integrity check has to read the file, which the exclusive lock would prevent, so the lock
  // goes first.
  other.Release();
  QTest::mouseClick(form->cmdCancel, Qt::LeftButton);
  EXPECT_EQ(IntegrityCheck(Path()), "ok");
}

TEST_F(FaultsTest, AReadOnlyFileIsShownAndAWriteIsRefusedWithSqliteText) {
  session.CreateSampleDatabase();
  // Set before Start, so the session meets a file that is read-only from the beginning. The next
  // test sets it after Start, and SQLite's text differs: there a "disk I/O error", here a
  // "readonly database".
  Immutable immutable(Path());
  if (!immutable.Applied()) GTEST_SKIP() << "chattr +i is refused here";
  TfrmSetEllipsoid* form = session.Start();
  EXPECT_EQ(form->dbtxtEllipsoidCode->Text(), "1024");
  answers.Expect(PressEnter());
  form->dbcboEllipsoidName->SetText("Not written");
  QTest::mouseClick(form->cmdApply, Qt::LeftButton);
  ASSERT_EQ(answers.Seen().size(), 1u);
  EXPECT_TRUE(answers.Seen()[0].text.startsWith("attempt to write a readonly database.\n\n"));
  // Apply stays on after the refusal, so the entry still counts as unsaved.
  EXPECT_TRUE(form->cmdApply->isEnabled());
  QTest::mouseClick(form->cmdOK, Qt::LeftButton);
  EXPECT_EQ(QueryValue(Path(), "SELECT NAME FROM ELLIPSOIDS WHERE CODE = '1024'"), "CGCS2000");
}

// The commit meets the immutable file and SQLite rolls the write back: the
// entry stays on the screen with Apply on, and goes in once the file is
// writable again, in the same session.
TEST(ReadOnlyDuringTheSession, TheRefusedEntryIsAppliedOnceTheFileIsWritableAgain) {
  const struct {
    const char* name;
    bool newEllipsoid;
    const char* storedQuery;
  } cases[] = {
      {"a changed ellipsoid", false, "SELECT NAME FROM ELLIPSOIDS WHERE CODE = '1024'"},
      {"a new ellipsoid", true, "SELECT NAME FROM ELLIPSOIDS WHERE CODE = '9001'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EditorSession session;  // one application object at a time
    session.CreateSampleDatabase();
    const std::string path = session.DatabasePath();
    DialogAnswers answers;
    TfrmSetEllipsoid* form = session.Start();
    Immutable immutable(path);
    // The skip returns from the whole test, so a refusal in the first case leaves the second
    // untried too.
    if (!immutable.Applied()) GTEST_SKIP() << "chattr +i is refused here";
    // Taken before the entry, so one comparison serves both cases: the old name for 1024, and
    // whatever the query gives for 9001 before it is added.
    const std::optional<std::string> before = QueryValue(path, c.storedQuery);
    if (c.newEllipsoid) {
      QTest::mouseClick(form->cmdNew, Qt::LeftButton);
      TypeInto(form->dbtxtEllipsoidCode, "9001");
      TypeInto(form->dbtxtSemiMajorAxis, "6378137");
      TypeInto(form->dbtxtFlattening, "298.257223563");
    }
    TypeInto(form->dbcboEllipsoidName, "Written once writable");
    answers.Expect(PressEnter());
    QTest::mouseClick(form->cmdApply, Qt::LeftButton);
    ASSERT_EQ(answers.Seen().size(), 1u);
    EXPECT_TRUE(answers.Seen()[0].text.startsWith("disk I/O error.\n\n"))
        << answers.Seen()[0].text.toStdString();
    EXPECT_TRUE(form->cmdApply->isEnabled());
    // While a refused new ellipsoid is pending, New stays off; after a refused change to an
    // existing row it stays on.
    EXPECT_EQ(form->cmdNew->isEnabled(), !c.newEllipsoid);
    immutable.Undo();
    // Read between the two Apply clicks: the refused write must have left nothing, and lifting the
    // flag alone must not write it.
    EXPECT_EQ(QueryValue(path, c.storedQuery), before);
    QTest::mouseClick(form->cmdApply, Qt::LeftButton);
    // Seen() accumulates, so a count still at 1 means the second Apply raised no dialog.
    EXPECT_EQ(answers.Seen().size(), 1u);
    EXPECT_FALSE(form->cmdApply->isEnabled());
    EXPECT_TRUE(form->cmdNew->isEnabled());
    QTest::mouseClick(form->cmdCancel, Qt::LeftButton);
    // Cancel came after a successful Apply, so it must not take back what was written.
    EXPECT_EQ(QueryValue(path, c.storedQuery), "Written once writable");
    EXPECT_EQ(IntegrityCheck(path), "ok");
  }
}

// A delete whose commit is refused is rolled back and said to be so; no later
// command commits it behind the user's back, and repeating it deletes.
TEST_F(FaultsTest, ADeleteRefusedByALockIsRolledBackReportedAndCanBeRepeated) {
  session.CreateSampleDatabase();
  TfrmSetEllipsoid* form = session.Start();
  {
    // A reader's shared lock lets SQLite begin the delete but blocks its commit. The lock lasts to
    // the end of this block, so the commands below run without it.
    OtherProgramLock reader(Path());
    // Two dialogs come from one click: first the confirmation, then the report of the refusal.
    answers.Expect(PressEnter());
    answers.Expect(PressEnter());
    QTest::mouseClick(form->cmdDelete, Qt::LeftButton);
    ASSERT_EQ(answers.Seen().size(), 2u);
    EXPECT_TRUE(answers.Seen()[1].text.startsWith(
        "database is locked.\n\nThe ellipsoids with the code \"1024\" were not deleted."))
        << answers.Seen()[1].text.toStdString();
  }
  QTest::mouseClick(form->cmdNew, Qt::LeftButton);
  TypeInto(form->dbcboEllipsoidName, "Next command");
  TypeInto(form->dbtxtEllipsoidCode, "9006");
  TypeInto(form->dbtxtSemiMajorAxis, "6378137");
  TypeInto(form->dbtxtFlattening, "298.3");
  // This Apply commits. Had the refused delete been left in an open transaction, it would be
  // committed along with 9006, and the count for 1024 below would be 0.
  QTest::mouseClick(form->cmdApply, Qt::LeftButton);
  EXPECT_EQ(QueryValue(Path(), "SELECT COUNT(*) FROM ELLIPSOIDS WHERE CODE = '9006'"), "1");
  EXPECT_EQ(QueryValue(Path(), "SELECT COUNT(*) FROM ELLIPSOIDS WHERE CODE = '1024'"), "1");

  // The last entry was for 9006, so the code is put back to 1024 before Delete is clicked.
  form->dbtxtEllipsoidCode->SetText("1024");
  answers.Expect(PressEnter());
  QTest::mouseClick(form->cmdDelete, Qt::LeftButton);
  EXPECT_EQ(answers.Seen().size(), 3u);  // the confirmation only: no "nothing was deleted"
  EXPECT_EQ(QueryValue(Path(), "SELECT COUNT(*) FROM ELLIPSOIDS WHERE CODE = '1024'"), "0");
  QTest::mouseClick(form->cmdCancel, Qt::LeftButton);
  EXPECT_EQ(IntegrityCheck(Path()), "ok");
}

TEST_F(FaultsTest, WhatApplyCommittedSurvivesAKill) {
  session.CreateSampleDatabase();
  // The window starts inside the child, so the kill ends only that process and the test lives on
  // to read the file.
  const int status = RunInChild([&] {
    TfrmSetEllipsoid* form = session.Start();
    form->dbcboEllipsoidName->SetText("Committed before the kill");
    QTest::mouseClick(form->cmdApply, Qt::LeftButton);
    // SIGKILL cannot be caught, so no destructor or exit handler can finish a write. The return
    // below only gives the lambda its int result.
    std::raise(SIGKILL);
    return 0;
  });
  // With SIGKILL as 9 this is 137, which tells death by the signal apart from the 0 of a normal
  // return.
  EXPECT_EQ(status, 128 + SIGKILL);
  EXPECT_EQ(QueryValue(Path(), "SELECT NAME FROM ELLIPSOIDS WHERE CODE = '1024'"),
            "Committed before the kill");
  EXPECT_EQ(IntegrityCheck(Path()), "ok");
}

TEST(DamagedFiles, ATruncatedFileIsReportedAndLeftUntouched) {
  EditorSession session;
  session.CreateSampleDatabase();
  // 2 * 4096 keeps the first 8192 bytes, which are pages 1 and 2; page 3 would start just there.
  std::filesystem::resize_file(session.DatabasePath(), 2 * 4096);  // the index cut off
  // Copied after the cut, so the final comparison is with the damaged file, not the sample.
  const std::string bytes = FileBytes(session.DatabasePath());
  DialogAnswers answers;
  answers.Expect(PressEnter());
  answers.Expect(PressEnter());
  TfrmSetEllipsoid* form = session.Start();
  form->dbcboEllipsoidName->SetText("Never written");
  form->dbtxtEllipsoidCode->SetText("7030");
  form->dbtxtSemiMajorAxis->SetText("6378137");
  form->dbtxtFlattening->SetText("298.257223563");
  QTest::mouseClick(form->cmdApply, Qt::LeftButton);
  // Without this the loop below would pass on an empty list. The number of messages is left open,
  // but each one must name the damage.
  ASSERT_FALSE(answers.Seen().empty());
  for (const SeenDialog& seen : answers.Seen()) {
    EXPECT_TRUE(seen.text.startsWith("database disk image is malformed."))
        << seen.text.toStdString();
  }
  QTest::mouseClick(form->cmdCancel, Qt::LeftButton);
  EXPECT_EQ(FileBytes(session.DatabasePath()), bytes);
}

// The sample's third page is the primary-key index on CODE. The table scan
// that browses never reads it; every write of a record looks the key up in it.
TEST(DamagedFiles, ADamagedIndexPageIsReportedAtApplyAndLeftUntouched) {
  const struct {
    const char* name;
    std::function<void(const std::string&)> damage;
  } cases[] = {
      {"index page of an unknown kind",
       [](const std::string& path) { OverwritePage(path, 3, std::string(1, '\x07')); }},
      {"index page zeroed",
       [](const std::string& path) { OverwritePage(path, 3, std::string(4096, '\0')); }},
      {"index page of random bytes",
       [](const std::string& path) {
         // The fixed seed gives the same bytes on each run, so a failure can be repeated.
         std::mt19937 random(3);
         std::string noise(4096, '\0');
         // The cast keeps the low 8 bits of each 32-bit number.
         for (char& byte : noise) byte = static_cast<char>(random());
         OverwritePage(path, 3, noise);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EditorSession session;  // one application object at a time
    session.CreateSampleDatabase();
    c.damage(session.DatabasePath());
    const std::string bytes = FileBytes(session.DatabasePath());
    DialogAnswers answers;
    answers.Expect(PressEnter());
    TfrmSetEllipsoid* form = session.Start();
    // Start must not use up the queued answer, which is meant for Apply. The streamed text is
    // evaluated only on failure, when there is a first dialog to index.
    ASSERT_TRUE(answers.Seen().empty()) << answers.Seen()[0].text.toStdString();
    EXPECT_EQ(form->dbtxtEllipsoidCode->Text(), "1024");  // browsing needs no index
    form->dbcboEllipsoidName->SetText("Never written");
    // Changing the code from 1024 to 7030 also changes the key, so the write has to go through the
    // damaged index.
    form->dbtxtEllipsoidCode->SetText("7030");
    QTest::mouseClick(form->cmdApply, Qt::LeftButton);
    ASSERT_EQ(answers.Seen().size(), 1u);
    EXPECT_TRUE(answers.Seen()[0].text.startsWith("database disk image is malformed."))
        << answers.Seen()[0].text.toStdString();
    QTest::mouseClick(form->cmdCancel, Qt::LeftButton);
    EXPECT_EQ(FileBytes(session.DatabasePath()), bytes);
  }
}

TEST(DamagedFiles, ADeleteThroughADamagedIndexIsReportedAndChangesNothing) {
  EditorSession session;
  session.CreateSampleDatabase();
  // The count constructor is needed here: a string literal would end at its first zero byte.
  OverwritePage(session.DatabasePath(), 3, std::string(4096, '\0'));
  const std::string bytes = FileBytes(session.DatabasePath());
  DialogAnswers answers;
  answers.Expect(PressEnter());  // the confirmation
  answers.Expect(PressEnter());
  TfrmSetEllipsoid* form = session.Start();
  QTest::mouseClick(form->cmdDelete, Qt::LeftButton);
  ASSERT_EQ(answers.Seen().size(), 2u);
  // The expected prefix stops at "malformed", leaving open what follows it.
  EXPECT_TRUE(answers.Seen()[1].text.startsWith("database disk image is malformed"))
      << answers.Seen()[1].text.toStdString();
  QTest::mouseClick(form->cmdCancel, Qt::LeftButton);
  EXPECT_EQ(FileBytes(session.DatabasePath()), bytes);
}
