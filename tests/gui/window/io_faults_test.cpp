// An I/O error at every single I/O operation of an Apply, of a Delete and of
// stepping through the table in turn, through a fault-injecting VFS. Each time: a clear message or
// success, a sound file afterwards, and the same session can write again.
#include <gtest/gtest.h>
#include <QToolButton>
#include <QtTest/QTest>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "lib/data/sql_query.h"

#include "support/database_file.h"
#include "support/dialogs.h"
#include "support/editor_session.h"
#include "support/faulty_vfs.h"

namespace {

enum class Command { Apply, Delete };

struct Outcome {
  bool reportedError = false;
  std::string message;
  bool applyOn = false;
};

class IoFaultsTest : public ::testing::Test {
 protected:
  // Starts a fresh window on a fresh sample, runs `command` with the
  // `failAt`th I/O operation failing, and answers the dialogs with Enter.
  Outcome RunWithFault(Command command, int failAt, int* operations = nullptr) {
    session.reset();  // one application object at a time
    session = std::make_unique<EditorSession>();
    session->CreateSampleDatabase();
    form = session->Start();
    DialogAnswers answers;
    if (command == Command::Delete) answers.Expect(PressEnter());  // the confirmation
    answers.Expect(PressEnter());  // a possible error; unused when none comes
    form->dbcboEllipsoidName->SetText("Applied");
    vfs.FailAt(failAt);
    QTest::mouseClick(command == Command::Apply ? form->cmdApply : form->cmdDelete, Qt::LeftButton);
    if (operations != nullptr) *operations = vfs.Count();
    vfs.FailAt(0);
    Outcome outcome;
    const size_t confirmations = command == Command::Delete ? 1 : 0;
    outcome.reportedError = answers.Seen().size() > confirmations;
    if (outcome.reportedError) outcome.message = answers.Seen().back().text.toStdString();
    outcome.applyOn = form->cmdApply->isEnabled();
    return outcome;
  }

  // The codes the arrows reach from the first row to the last, in the order
  // reached, against the codes in the file; no message on the way.
  void ExpectTheArrowsReachEveryRow() {
    DialogAnswers answers;
    TSQLQuery& records = *form->BrowseRecordSet();
    ASSERT_TRUE(records.Active());
    for (int i = 0; i < 200 && !records.Bof(); ++i)
      QTest::mouseClick(form->DBNavigator1->Button(nbPrior), Qt::LeftButton);
    std::vector<std::string> reached;
    for (int i = 0; i < 200; ++i) {
      reached.push_back(records.FieldByName("CODE").AsString());
      QTest::mouseClick(form->DBNavigator1->Button(nbNext), Qt::LeftButton);
      if (records.Eof()) break;
    }
    std::vector<std::string> inFile;
    for (const SqlRow& row : QuerySql(session->DatabasePath(), "SELECT CODE FROM ELLIPSOIDS"))
      inFile.push_back(row[0].value_or(""));
    std::sort(reached.begin(), reached.end());
    std::sort(inFile.begin(), inFile.end());
    EXPECT_EQ(reached, inFile);
    EXPECT_TRUE(answers.Seen().empty());
  }

  std::optional<std::string> StoredName() {
    return QueryValue(session->DatabasePath(), "SELECT NAME FROM ELLIPSOIDS WHERE CODE = '1024'");
  }

  // The fault is gone: a new ellipsoid can be written and is in the file.
  void WriteAgain() {
    QTest::mouseClick(form->cmdNew, Qt::LeftButton);
    form->dbcboEllipsoidName->SetText("After the fault");
    form->dbtxtEllipsoidCode->SetText("9999");
    form->dbtxtSemiMajorAxis->SetText("6378137");
    form->dbtxtFlattening->SetText("298.257223563");
    DialogAnswers answers;
    QTest::mouseClick(form->cmdApply, Qt::LeftButton);
    EXPECT_TRUE(answers.Seen().empty());
    QTest::mouseClick(form->cmdCancel, Qt::LeftButton);
    EXPECT_EQ(
        QueryValue(session->DatabasePath(), "SELECT NAME FROM ELLIPSOIDS WHERE CODE = '9999'"),
        "After the fault");
  }

  void Close() {
    QTest::mouseClick(form->cmdCancel, Qt::LeftButton);
    EXPECT_EQ(IntegrityCheck(session->DatabasePath()), "ok");
  }

  void TearDown() override { session.reset(); }

  FaultyVfs vfs;
  std::unique_ptr<EditorSession> session;
  TfrmSetEllipsoid* form = nullptr;
};

}  // namespace

TEST_F(IoFaultsTest, ApplyWritesIfAndOnlyIfItReportsNoError) {
  int operations = 0;
  RunWithFault(Command::Apply, 0, &operations);
  Close();
  ASSERT_GT(operations, 5);
  for (int n = 1; n <= operations; ++n) {
    SCOPED_TRACE("I/O operation " + std::to_string(n) + " of " + std::to_string(operations));
    const Outcome outcome = RunWithFault(Command::Apply, n);
    Close();
    if (n == operations) {
      // The last operation is the unlock after the journal is gone: the
      // commit is durable, yet SQLite reports the failed unlock. The user
      // is not told it was not saved, and Apply is off as after a success.
      EXPECT_TRUE(outcome.reportedError);
      EXPECT_EQ(outcome.message.find("was not saved"), std::string::npos) << outcome.message;
      EXPECT_FALSE(outcome.applyOn);
      EXPECT_EQ(StoredName(), "Applied");
    } else {
      EXPECT_EQ(StoredName(), outcome.reportedError ? "CGCS2000" : "Applied") << outcome.message;
    }
    RunWithFault(Command::Apply, n);
    WriteAgain();
    EXPECT_EQ(IntegrityCheck(session->DatabasePath()), "ok");
  }
}

TEST_F(IoFaultsTest, DeleteIsCleanAtEveryFault) {
  int operations = 0;
  RunWithFault(Command::Delete, 0, &operations);
  Close();
  ASSERT_GT(operations, 5);
  for (int n = 1; n <= operations; ++n) {
    SCOPED_TRACE("I/O operation " + std::to_string(n) + " of " + std::to_string(operations));
    const Outcome outcome = RunWithFault(Command::Delete, n);
    // Without a message, or with one after the commit point, the delete is
    // done; a refused one leaves the row, never half of it.
    const auto count =
        QueryValue(session->DatabasePath(), "SELECT COUNT(*) FROM ELLIPSOIDS WHERE CODE = '1024'");
    const bool refused = outcome.message.find("were not deleted") != std::string::npos;
    EXPECT_EQ(count, refused ? "1" : "0") << outcome.message;
    // The window after the fault: every row of the file within the arrows'
    // reach, also when the reload after the delete failed.
    ExpectTheArrowsReachEveryRow();
    Close();
    RunWithFault(Command::Delete, n);
    WriteAgain();
    EXPECT_EQ(IntegrityCheck(session->DatabasePath()), "ok");
  }
}

// A read error while stepping through the table (a network drive that
// hiccups once), at every I/O operation of the stepping in turn and in both
// journal modes: it is reported, and once it has passed, the first Apply
// writes and the arrows reach every row once, with no trace of the fault
// left in the session.
TEST_F(IoFaultsTest, APassingErrorWhileSteppingLeavesNoTraceForApply) {
  for (const bool wal : {false, true}) {
    const auto start = [&] {
      session.reset();
      session = std::make_unique<EditorSession>();
      session->CreateSampleDatabase();
      // Rows on pages of their own, so that stepping on reads the file.
      ExecSql(session->DatabasePath(),
              std::string(wal ? "PRAGMA journal_mode=WAL;" : "") +
                  "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60) "
                  "INSERT INTO ELLIPSOIDS SELECT 'Long ' || i || hex(zeroblob(400)), 'L' || i, "
                  "6378137, 6356752.314245, 298.257223563 FROM n");
      form = session->Start();
      ASSERT_EQ(QueryValue(session->DatabasePath(), "PRAGMA journal_mode"), wal ? "wal" : "delete");
    };
    const auto stepOn = [&] {
      for (int i = 0; i < 80; ++i)
        QTest::mouseClick(form->DBNavigator1->Button(nbNext), Qt::LeftButton);
    };
    start();
    vfs.FailAt(0);
    stepOn();
    const int operations = vfs.Count();
    Close();
    ASSERT_GT(operations, 5);
    for (int n = 1; n <= operations; ++n) {
      SCOPED_TRACE(std::string(wal ? "WAL" : "rollback journal") + ", I/O operation " +
                   std::to_string(n) + " of " + std::to_string(operations));
      start();
      {
        DialogAnswers answers;
        answers.Expect(PressEnter());
        vfs.FailAt(n);
        stepOn();
        EXPECT_TRUE(vfs.Fired());
        vfs.FailAt(0);
      }
      const std::string code = form->dbtxtEllipsoidCode->Text().toStdString();
      DialogAnswers answers;
      answers.Expect(PressEnter());  // unused unless something is reported
      form->dbcboEllipsoidName->SetText("After the error");
      QTest::mouseClick(form->cmdApply, Qt::LeftButton);
      EXPECT_TRUE(answers.Seen().empty())
          << code << ": " << answers.Seen().front().text.toStdString();
      EXPECT_FALSE(form->cmdApply->isEnabled());
      EXPECT_EQ(QueryValue(session->DatabasePath(),
                           "SELECT NAME FROM ELLIPSOIDS WHERE CODE = '" + code + "'"),
                "After the error");
      // Reading on after the error reached every row of the file, once.
      ExpectTheArrowsReachEveryRow();
      Close();
    }
  }
}
