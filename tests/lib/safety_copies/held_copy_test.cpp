// The safety copy taken through the caller's own connection, inside the
// caller's write transaction, while a second real program tries to write at
// the moment of the copy: the caller's lock holds through the copy, and
// nothing the other program writes once it may is lost.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "lib/plain_sqlite/plain_sqlite.h"
#include "lib/safety_copies/safety_copies.h"
#include "support/database_file.h"
#include "support/user_home.h"

namespace {

using namespace std::chrono_literals;

const std::string kOtherRow =
    "INSERT INTO ELLIPSOIDS (NAME, CODE, A, B, INV_F) VALUES ('Other program', 'OTHER', "
    "6378137, 6356752.314245179, 298.257223563)";
const std::string kCallerRow =
    "INSERT INTO ELLIPSOIDS (NAME, CODE, A, B, INV_F) VALUES ('Caller', 'CALLER', 6378137, "
    "6356752.314245179, 298.257223563)";

void Log(const std::string& path, const std::string& line) {
  std::ofstream(path, std::ios::app) << line << "\n";
}

std::string LogText(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Another program, a process of its own, forked while this one has no
// connection open (SQLite's per-process lock records are not to be shared).
// Once `go` exists it tries, without waiting for locks, to add its row and,
// in WAL mode and until `stop` exists, to leave WAL mode (which takes the
// file's exclusive lock); it logs each success and ends once its row is in,
// or after five seconds.
class OtherWriter {
 public:
  OtherWriter(const std::string& database, const std::string& go, const std::string& stop,
              const std::string& log) {
    std::fflush(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      alarm(20);
      _exit(Run(database, go, stop, log));
    }
  }
  ~OtherWriter() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  OtherWriter(const OtherWriter&) = delete;
  OtherWriter& operator=(const OtherWriter&) = delete;

  int Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  static int Run(const std::string& database, const std::string& go, const std::string& stop,
                 const std::string& log) {
    struct stat status;
    while (stat(go.c_str(), &status) != 0) std::this_thread::sleep_for(1ms);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
      return 2;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < deadline) {
      std::string mode;
      const auto keep = [](void* text, int, char** values, char**) {
        *static_cast<std::string*>(text) = values[0] != nullptr ? values[0] : "";
        return 0;
      };
      if (stat(stop.c_str(), &status) != 0 &&
          sqlite3_exec(db, "PRAGMA journal_mode", keep, &mode, nullptr) == SQLITE_OK &&
          mode == "wal" &&
          sqlite3_exec(db, "PRAGMA journal_mode=DELETE", keep, &mode, nullptr) == SQLITE_OK &&
          mode != "wal")
        Log(log, "left WAL mode");
      if (sqlite3_exec(db, kOtherRow.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) {
        Log(log, "added its row");
        sqlite3_close(db);
        return 0;
      }
      std::this_thread::sleep_for(2ms);
    }
    sqlite3_close(db);
    return 1;
  }

  pid_t pid_;
};

class HeldCopy : public ::testing::TestWithParam<std::string> {};

}  // namespace

TEST_P(HeldCopy, TheCallersLockHoldsThroughTheCopyAndTheOtherProgramsWriteFollowsIt) {
  const std::string mode = GetParam();
  UserHome home;
  const std::string database = home.Database(), go = home.File("go"), stop = home.File("stop"),
                    log = home.File("log");
  CreateSampleDatabase(database);
  ExecSql(database, "PRAGMA journal_mode=" + mode);
  const std::string all = "SELECT NAME, CODE, A, B, INV_F FROM ELLIPSOIDS ORDER BY CODE";
  const auto sample = QuerySql(database, all);
  OtherWriter other(database, go, stop, log);

  std::string copyPath;
  {
    const TPlainDatabase held(database, SQLITE_OPEN_READWRITE);
    held.Exec("BEGIN EXCLUSIVE");
    {
      TPlainStatement journalMode(held, "PRAGMA journal_mode");
      ASSERT_TRUE(journalMode.Step());
      ASSERT_EQ(reinterpret_cast<const char*>(sqlite3_column_text(journalMode.Handle(), 0)),
                mode == "WAL" ? std::string("wal") : std::string("delete"));
    }
    std::ofstream{go};  // the other program tries from now on
    std::this_thread::sleep_for(100ms);
    const TCopyResult copy = TakeSafetyCopy(held);
    ASSERT_EQ(copy.outcome, TCopyOutcome::Taken);
    copyPath = copy.copyPath;
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(LogText(log), "") << "the other program wrote while the caller held the file";
    EXPECT_EQ(sqlite3_txn_state(held.Handle(), "main"), SQLITE_TXN_WRITE);
    std::ofstream{stop};  // the journal mode stays, for the checks below
    std::this_thread::sleep_for(50ms);
    held.Exec(kCallerRow.c_str());
    held.Exec("COMMIT");
  }
  EXPECT_EQ(other.Wait(), 0) << LogText(log);
  EXPECT_EQ(LogText(log), "added its row\n");

  EXPECT_EQ(IntegrityCheck(database), "ok");
  EXPECT_EQ(QueryValue(database, "PRAGMA journal_mode"), mode == "WAL" ? "wal" : "delete");
  EXPECT_EQ(QueryValue(database,
                       "SELECT group_concat(CODE) FROM (SELECT CODE FROM ELLIPSOIDS "
                       "WHERE CODE IN ('CALLER', 'OTHER') ORDER BY CODE)"),
            "CALLER,OTHER");
  EXPECT_EQ(QuerySql(copyPath, all), sample) << "the copy holds the file as the caller found it";
}

INSTANTIATE_TEST_SUITE_P(JournalModes, HeldCopy, ::testing::Values("DELETE", "WAL"));
