// ellipsoid-editor-backup meeting other processes: killed while it copies,
// started twice at once, and waiting for another program's brief write. Each
// copy is held at its start by another program's write lock, so the test
// knows the copy is under way when it acts.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "programs/backup/backup_program.h"
#include "support/database_file.h"
#include "support/other_program.h"
#include "support/program.h"
#include "support/user_home.h"

namespace {

class InterruptedCopy : public ::testing::Test {
 protected:
  void SetUp() override { CreateSampleDatabase(home.Database()); }

  // The copies and what is hidden beside them, but for the lock and the
  // record of the last copy.
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> leftovers;
    for (const std::string& name : home.HiddenNames())
      if (name != ".lock" && !name.ends_with(".last")) leftovers.push_back(name);
    return leftovers;
  }

  UserHome home;
};

}  // namespace

TEST_F(InterruptedCopy, ALaterRunRemovesWhatAKilledCopyLeft) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
    SCOPED_TRACE(strsignal(signal));
    std::filesystem::remove_all(home.File("state"));
    Change(home.Database(), signal);
    {
      OtherProgramLock writer(home.Database(), OtherProgramLock::kExclusive);
      RunningProgram backup({kBackup, home.Database()});
      ASSERT_TRUE(WaitForPartialCopy(home, 20)) << "the copy did not begin";
      EXPECT_EQ(backup.EndWith(signal), 128 + signal);
    }
    auto left = Leftovers();
    ASSERT_EQ(left.size(), 1u) << "the kill left no partial copy to clean up";
    // What a kill while SQLite writes leaves beside it too.
    std::ofstream(home.CopyDirectory() + "/" + left[0] + "-journal") << "journal";
    EXPECT_EQ(home.CopyNames(), std::vector<std::string>()) << "a partial copy under a copy's name";

    const CommandResult next = Backup(home.Database());
    EXPECT_EQ(next.exitCode, 0);
    EXPECT_EQ(next.errors, "");
    EXPECT_EQ(Leftovers(), std::vector<std::string>());
    const auto names = home.CopyNames();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(IntegrityCheck(home.CopyDirectory() + "/" + names[0]), "ok");
    EXPECT_EQ(NameOf7030(home.CopyDirectory() + "/" + names[0]),
              "Changed " + std::to_string(signal));
  }
}

// Two launches at once (a double click): one copy, and neither says anything.
TEST_F(InterruptedCopy, TwoRunsAtOnceTakeOneCopy) {
  CommandResult first{}, second{};
  {
    OtherProgramLock writer(home.Database(), OtherProgramLock::kExclusive);
    std::thread one([&] { first = Backup(home.Database()); });
    EXPECT_TRUE(WaitForPartialCopy(home, 20)) << "the copy did not begin";
    std::thread two([&] { second = Backup(home.Database()); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the second one starts too
    writer.Release();
    one.join();
    two.join();
  }
  for (const CommandResult* run : {&first, &second}) {
    EXPECT_EQ(run->exitCode, 0);
    EXPECT_EQ(run->output + run->errors, "");
  }
  const auto names = home.CopyNames();
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(IntegrityCheck(home.CopyDirectory() + "/" + names[0]), "ok");
  EXPECT_EQ(Leftovers(), std::vector<std::string>());
}

// Another program's write that ends within two seconds delays the copy; it
// does not cost it.
TEST_F(InterruptedCopy, ACopyWaitsForAnotherProgramsBriefWrite) {
  CommandResult result{};
  {
    OtherProgramLock writer(home.Database(), OtherProgramLock::kExclusive);
    std::thread run([&] { result = Backup(home.Database()); });
    EXPECT_TRUE(WaitForPartialCopy(home, 20)) << "the copy did not begin";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    writer.Release();
    run.join();
  }
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.errors, "");
  const auto names = home.CopyNames();
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(QueryValue(home.CopyDirectory() + "/" + names[0], "SELECT COUNT(*) FROM ELLIPSOIDS"),
            "49");
}
