// The program killed (SIGKILL) at random moments of a scripted session, 100
// times: the file stays sound and holds an ellipsoid exactly when the editor
// had reported its write as done (or was killed between its commit and the
// report). The moments are counted from the session's own reports, not from
// its start: on a busy machine a fixed delay may never get past start-up.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QtTest/QTest>

#include <chrono>
#include <cstdio>
#include <optional>
#include <random>
#include <set>
#include <thread>

#include "support/database_file.h"
#include "support/dialogs.h"
#include "support/editor_session.h"

namespace {

// The child's side of a pipe: one line per write, which a pipe keeps whole
// (shorter than PIPE_BUF) and keeps for the reader after the child is killed.
class Reports {
 public:
  explicit Reports(int fd) : fd_(fd) {}
  void Write(std::string line) const {
    line += "\n";
    (void)!write(fd_, line.data(), line.size());
  }

 private:
  int fd_;
};

// The parent's side: the next line, or none at the end (the child gone and
// its lines read) or after a minute without one (a child that hangs).
class ReportReader {
 public:
  explicit ReportReader(int fd) : fd_(fd) {}
  ~ReportReader() { close(fd_); }
  std::optional<std::string> Next() {
    for (std::size_t end; (end = buffered_.find('\n')) == std::string::npos;) {
      pollfd ready{fd_, POLLIN, 0};
      char chunk[512];
      const ssize_t n = poll(&ready, 1, 60000) == 1 ? read(fd_, chunk, sizeof chunk) : 0;
      if (n <= 0) return std::nullopt;
      buffered_.append(chunk, std::size_t(n));
    }
    const std::size_t end = buffered_.find('\n');
    std::string line = buffered_.substr(0, end);
    buffered_.erase(0, end + 1);
    return line;
  }

 private:
  int fd_;
  std::string buffered_;
};

// Inserts ellipsoids K0, K1, ... one Apply at a time, logging "try" before
// and "done" after each Apply that raised no error dialog.
[[noreturn]] void ScriptedSession(EditorSession& session, const Reports& log) {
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
  // The moment of a kill: after the session's start (the file made) or
  // after it reported its first, second or third try of an Apply, and then
  // a random delay: up to 250 ms into the start, up to 20 ms into an Apply
  // (about as long as one takes).
  std::uniform_int_distribution<int> triesBeforeKill(0, 3), startMs(0, 250), applyUs(0, 20000);
  // Runs whose kill met the session after its first Apply began: without
  // any, the kills have tested nothing of what Apply leaves behind.
  int runsPastAnApply = 0;
  for (int run = 0; run < 100; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const int tries = triesBeforeKill(random);
    const auto delay = tries == 0 ? std::chrono::microseconds(1000 * startMs(random))
                                  : std::chrono::microseconds(applyUs(random));
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
      close(pipeEnds[0]);
      const Reports log(pipeEnds[1]);
      EditorSession session;
      session.CreateSampleDatabase();
      log.Write("database " + session.DatabasePath());
      ScriptedSession(session, log);
    }
    close(pipeEnds[1]);
    ReportReader reports(pipeEnds[0]);
    std::string database, lastTried;
    std::set<std::string> done;
    const auto take = [&](const std::string& line) {
      if (line.starts_with("database ")) database = line.substr(9);
      if (line.starts_with("done ")) done.insert(line.substr(5));
      if (line.starts_with("try ")) lastTried = line.substr(4);
    };
    int triesSeen = 0;
    for (std::optional<std::string> line; (line = reports.Next());) {
      take(*line);
      if (line->starts_with("try ")) ++triesSeen;
      if (!database.empty() && triesSeen == tries) break;
    }
    std::this_thread::sleep_for(delay);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the session ended before the kill, status " << status;
    // What it reported between that moment and its end.
    while (const std::optional<std::string> line = reports.Next()) take(*line);
    ASSERT_EQ(triesSeen, tries) << "the session stopped reporting";
    ASSERT_FALSE(database.empty());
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
