// The program killed (SIGKILL) at random moments of a scripted session, 100
// times: the file stays sound and holds an ellipsoid exactly when the editor
// had reported its write as done (or was killed between its commit and the
// report).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QtTest/QTest>

#include <chrono>
#include <random>
#include <set>
#include <thread>

#include "support/child_process.h"
#include "support/database_file.h"
#include "support/dialogs.h"
#include "support/editor_session.h"

namespace {

// Inserts ellipsoids K0, K1, ... one Apply at a time, logging "try" before
// and "done" after each Apply that raised no error dialog.
[[noreturn]] void ScriptedSession(EditorSession& session, const ChildLog& log) {
  TfrmSetEllipsoid* form = session.Start();
  DialogAnswers answers;
  for (int i = 0;; ++i) {
    const std::string code = std::string("K").append(std::to_string(i));
    QTest::mouseClick(form->cmdNew, Qt::LeftButton);
    form->dbcboEllipsoidName->SetText("Killed session");
    form->dbtxtEllipsoidCode->SetText(QString::fromStdString(code));
    form->dbtxtSemiMajorAxis->SetText("6378137");
    form->dbtxtFlattening->SetText("298.257223563");
    log.Write("try " + code);
    const size_t dialogs = answers.Seen().size();
    answers.Expect(PressEnter());
    QTest::mouseClick(form->cmdApply, Qt::LeftButton);
    if (answers.Seen().size() == dialogs) log.Write("done " + code);
  }
}

}  // namespace

TEST(KillTest, AKilledSessionLeavesOnlyWhatItReportedDone) {
  std::mt19937 random(20261215);
  std::uniform_int_distribution<int> delayMs(0, 250);
  // Runs whose kill met the session after its first Apply: without any, the
  // kills have tested nothing of what Apply leaves behind.
  int runsPastAnApply = 0;
  for (int run = 0; run < 100; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    TempDir dir;
    const ChildLog log(dir.File("child.log"));
    std::string database;
    const int delay = delayMs(random);
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
      EditorSession session;
      session.CreateSampleDatabase();
      log.Write("database " + session.DatabasePath());
      ScriptedSession(session, log);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    std::set<std::string> done;
    std::string lastTried;
    for (const std::string& line : log.Lines()) {
      if (line.starts_with("database ")) database = line.substr(9);
      if (line.starts_with("done ")) done.insert(line.substr(5));
      if (line.starts_with("try ")) lastTried = line.substr(4);
    }
    if (database.empty()) continue;  // killed before the file existed
    if (!lastTried.empty()) ++runsPastAnApply;
    EXPECT_EQ(IntegrityCheck(database), "ok");
    std::set<std::string> stored;
    for (const auto& row : QuerySql(database, "SELECT CODE FROM ELLIPSOIDS WHERE CODE LIKE 'K%'"))
      stored.insert(*row[0]);
    for (const std::string& code : done) EXPECT_TRUE(stored.count(code)) << code << " lost";
    for (const std::string& code : stored)
      EXPECT_TRUE(done.count(code) || code == lastTried) << code << " stored but never reported";
    EXPECT_EQ(QueryValue(database, "SELECT COUNT(*) FROM ELLIPSOIDS WHERE CODE NOT LIKE 'K%'"),
              "49");
  }
  EXPECT_GT(runsPastAnApply, 0);
}
