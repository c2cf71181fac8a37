// Faults a user meets: the file locked, read-only, or the program killed.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <QtTest/QTest>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "data/sql_query.h"
#include "support/child_process.h"
#include "support/database_file.h"
#include "support/dialogs.h"
#include "support/editor_session.h"
#include "support/sql_recorder.h"

namespace {

// `chattr +i`: even root cannot write the file until Undo.
class Immutable {
 public:
  // The command's exit status decides applied_: zero means the flag is set, and a refusal stays
  // quiet because stderr is discarded.
  explicit Immutable(std::string path) : path_(std::move(path)) {
    applied_ = std::system(("chattr +i '" + path_ + "' 2>/dev/null").c_str()) == 0;
  }
  // The flag is cleared only if it was set here; left on, it would keep the file from being
  // changed or deleted afterwards.
  ~Immutable() {
    if (applied_) std::system(("chattr -i '" + path_ + "'").c_str());
  }
  bool Applied() const { return applied_; }

 private:
  std::string path_;
  bool applied_ = false;
};

// Locals of a test body are destroyed before these members, so an Immutable clears its flag while
// the session still exists.
class FaultsTest : public ::testing::Test {
 protected:
  std::string Path() { return session.DatabasePath(); }
  EditorSession session;
  DialogAnswers answers;
};

}  // namespace

TEST_F(FaultsTest, ADatabaseLockedAtStartIsReportedAndTheWindowOpensEmpty) {
  session.CreateSampleDatabase();
  sqlite3* other = nullptr;
  {
    UntracedScope untraced;
    sqlite3_open(Path().c_str(), &other);
  }
  // In rollback-journal mode an exclusive transaction shuts out readers too, so the form's first
  // read already fails.
  sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
  // Queued before Start, because the dialog appears while Start is still running.
  answers.Expect(PressEnter());
  TfrmSetEllipsoid* form = session.Start();
  ASSERT_EQ(answers.Seen().size(), 1u);
  EXPECT_TRUE(answers.Seen()[0].text.startsWith("database is locked.\n\n"));
  EXPECT_FALSE(form->BrowseRecordSet()->Active());
  EXPECT_EQ(form->dbtxtEllipsoidCode->Text(), "");
  // The lock has to go before the integrity check below, which reads the same file.
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  QTest::mouseClick(form->cmdCancel, Qt::LeftButton);
  EXPECT_EQ(IntegrityCheck(Path()), "ok");
}

TEST_F(FaultsTest, AReadOnlyFileIsShownAndAWriteIsRefusedWithSqliteText) {
  session.CreateSampleDatabase();
  // Comes after the sample is created, since the file cannot be written from here on.
  Immutable immutable(Path());
  if (!immutable.Applied()) GTEST_SKIP() << "chattr +i is refused here";
  TfrmSetEllipsoid* form = session.Start();
  EXPECT_EQ(form->dbtxtEllipsoidCode->Text(), "1024");
  answers.Expect(PressEnter());
  form->dbcboEllipsoidName->SetText("Not written");
  QTest::mouseClick(form->cmdApply, Qt::LeftButton);
  ASSERT_EQ(answers.Seen().size(), 1u);
  EXPECT_TRUE(answers.Seen()[0].text.startsWith("attempt to write a readonly database.\n\n"));
  EXPECT_TRUE(form->cmdApply->isEnabled());
  QTest::mouseClick(form->cmdOK, Qt::LeftButton);
  EXPECT_EQ(QueryValue(Path(), "SELECT NAME FROM ELLIPSOIDS WHERE CODE = '1024'"), "CGCS2000");
}

TEST_F(FaultsTest, ADeleteOnALockedDatabaseIsReportedAndCommittedByTheNextCommand) {
  session.CreateSampleDatabase();
  TfrmSetEllipsoid* form = session.Start();
  sqlite3* reader = nullptr;
  {
    UntracedScope untraced;
    sqlite3_open(Path().c_str(), &reader);
  }
  // BEGIN alone takes no lock; the SELECT takes a shared one, and the open transaction holds it.
  // That lets the delete run but blocks its commit.
  sqlite3_exec(reader, "BEGIN; SELECT COUNT(*) FROM ELLIPSOIDS;", nullptr, nullptr, nullptr);
  answers.Expect(PressEnter());
  // The second dialog is the one that reports the lock; the first one's text is not checked.
  answers.Expect(PressEnter());
  QTest::mouseClick(form->cmdDelete, Qt::LeftButton);
  ASSERT_EQ(answers.Seen().size(), 2u);
  EXPECT_TRUE(answers.Seen()[1].text.startsWith("database is locked.\n\n"));
  // Ending the read transaction frees the shared lock, so the next commit can go through.
  sqlite3_exec(reader, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(reader);
  QTest::mouseClick(form->cmdApply, Qt::LeftButton);  // commits the delete with itself
  QTest::mouseClick(form->cmdCancel, Qt::LeftButton);
  EXPECT_EQ(QueryValue(Path(), "SELECT COUNT(*) FROM ELLIPSOIDS WHERE CODE = '1024'"), "0");
}

TEST_F(FaultsTest, WhatApplyCommittedSurvivesAKill) {
  session.CreateSampleDatabase();
  // The form runs in a child process so that the kill ends only the child, and the parent can
  // inspect the file.
  const int status = RunInChild([&] {
    TfrmSetEllipsoid* form = session.Start();
    form->dbcboEllipsoidName->SetText("Committed before the kill");
    QTest::mouseClick(form->cmdApply, Qt::LeftButton);
    // SIGKILL cannot be caught: no destructor or exit handler runs, so nothing can be saved after
    // this point.
    std::raise(SIGKILL);
    return 0;
  });
  // A death by signal is expected as 128 plus the signal number, here 128 + 9 = 137.
  EXPECT_EQ(status, 128 + SIGKILL);
  EXPECT_EQ(QueryValue(Path(), "SELECT NAME FROM ELLIPSOIDS WHERE CODE = '1024'"),
            "Committed before the kill");
  EXPECT_EQ(IntegrityCheck(Path()), "ok");
}

TEST(DamagedFiles, AreReportedAndLeftUntouched) {
  const struct {
    const char* name;
    std::function<void(const std::string&)> damage;
  } cases[] = {
      // The sample's third page, its primary-key index, is cut off.
      {"truncated after the table",
       [](const std::string& path) { std::filesystem::resize_file(path, 2 * 4096); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EditorSession session;  // one application object at a time
    session.CreateSampleDatabase();
    // Cutting to 2 * 4096 = 8192 bytes leaves pages one and two and drops the third.
    c.damage(session.DatabasePath());
    // Read after the damage, so the later comparison is with the damaged file and not the intact
    // sample.
    std::ifstream before(session.DatabasePath(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(before)), {});
    DialogAnswers answers;
    answers.Expect(PressEnter());
    answers.Expect(PressEnter());
    TfrmSetEllipsoid* form = session.Start();
    form->dbcboEllipsoidName->SetText("Never written");
    form->dbtxtEllipsoidCode->SetText("7030");
    form->dbtxtSemiMajorAxis->SetText("6378137");
    form->dbtxtFlattening->SetText("298.257223563");
    QTest::mouseClick(form->cmdApply, Qt::LeftButton);
    // Without this check the loop below would pass even if no dialog had appeared.
    ASSERT_FALSE(answers.Seen().empty());
    for (const SeenDialog& seen : answers.Seen()) {
      EXPECT_TRUE(seen.text.startsWith("database disk image is malformed."))
          << seen.text.toStdString();
    }
    QTest::mouseClick(form->cmdCancel, Qt::LeftButton);
    std::ifstream after(session.DatabasePath(), std::ios::binary);
    // Comparing all bytes also catches a write that leaves the file's size unchanged.
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), {}), bytes);
  }
}
