// The installed launcher, the desktop entry's command, takes a safety copy
// of the database before it starts the editor: on the first launch, not
// again while the file is unchanged, again after a change; a copy that fails
// is reported on stderr and the editor starts all the same. On an unchanged
// file with content it starts no program but the editor.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "programs/backup/backup_program.h"
#include "support/database_file.h"
#include "support/immutable.h"
#include "support/interrupted_writer.h"
#include "support/other_program.h"
#include "support/program.h"
#include "support/temp_dir.h"
#include "support/user_home.h"

namespace {

class LauncherSafetyCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(
        RunCommand({CMAKE_COMMAND, "--install", ELLIPSOID_BINARY_DIR, "--prefix", prefix.Path()})
            .exitCode,
        0);
  }

  // Starts the launcher as the desktop entry does (from `bin`, the installed
  // one unless told), waits until the editor has the database open, then
  // closes it; returns what the launcher said on stderr.
  std::string Launch(const std::string& bin = "") {
    const std::string from = bin.empty() ? prefix.File("bin") : bin;
    const std::string errors = home.File("launcher-errors");
    {
      RunningProgram launcher(
          {"/bin/sh", "-c", "exec \"$0\" 2>\"$1\"", from + "/ellipsoid-editor-launch", errors});
      EXPECT_TRUE(WaitUntilAnyProcessOpens(from + "/ellipsoid-editor", home.Database(), 20))
          << "the editor did not start on " << home.Database();
    }
    return FileBytes(errors);
  }

  TempDir prefix;
  UserHome home;
};

}  // namespace

TEST_F(LauncherSafetyCopy, CopiesOnTheFirstLaunchAndAfterEachChange) {
  EXPECT_EQ(Launch(), "");
  ASSERT_EQ(home.CopyNames().size(), 1u) << "no copy on the first launch";
  const std::string all = "SELECT * FROM ELLIPSOIDS ORDER BY CODE";
  EXPECT_EQ(QuerySql(home.CopyDirectory() + "/" + home.CopyNames()[0], all),
            QuerySql(home.Database(), all));

  EXPECT_EQ(Launch(), "");
  EXPECT_EQ(home.CopyNames().size(), 1u) << "an unchanged database was copied again";

  ExecSql(home.Database(), "DELETE FROM ELLIPSOIDS WHERE CODE = '7030'");
  EXPECT_EQ(Launch(), "");
  ASSERT_EQ(home.CopyNames().size(), 2u);
  EXPECT_EQ(QueryValue(home.CopyDirectory() + "/" + home.CopyNames()[1],
                       "SELECT COUNT(*) FROM ELLIPSOIDS"),
            "48");
}

// README: run from build/, the launcher takes no safety copy and says so;
// the editor starts all the same, and the installed launcher copies after.
TEST_F(LauncherSafetyCopy, FromTheBuildFolderItSaysNoCopyWasTakenAndStartsTheEditor) {
  const std::string build = ELLIPSOID_BINARY_DIR;
  CreateSampleDatabase(home.Database());
  EXPECT_EQ(Launch(build), "ellipsoid-editor-launch: no safety copy taken: " + build +
                               "/..//libexec/ellipsoid-editor/ellipsoid-editor-backup: No such "
                               "file or directory\n");
  EXPECT_TRUE(home.CopyNames().empty());
  EXPECT_EQ(Launch(), "");
  EXPECT_EQ(home.CopyNames().size(), 1u);
}

TEST_F(LauncherSafetyCopy, AFailedCopyIsReportedAndTheEditorStartsAnyway) {
  Launch();
  ExecSql(home.Database(), "DELETE FROM ELLIPSOIDS WHERE CODE = '7030'");
  const auto copies = home.CopyNames();
  Immutable readOnly(home.CopyDirectory());
  if (!readOnly.Applied()) GTEST_SKIP() << "chattr +i is refused here";

  const std::string errors = Launch();
  EXPECT_TRUE(errors.starts_with("ellipsoid-editor-backup: no safety copy taken: ")) << errors;
  readOnly.Undo();
  EXPECT_EQ(home.CopyNames(), copies);
}

// The seeding script and the backup program, each wrapped to note in a log
// that it ran: the usual start runs neither.
TEST_F(LauncherSafetyCopy, AnUnchangedFileWithContentStartsNoOtherProgram) {
  const std::string log = home.File("helpers-run");
  for (const char* helper : {"libexec/ellipsoid-editor/seed-database",
                             "libexec/ellipsoid-editor/ellipsoid-editor-backup"}) {
    const std::string path = prefix.File(helper);
    std::filesystem::rename(path, path + ".real");
    std::ofstream(path) << "#!/bin/sh\necho " << std::filesystem::path(helper).filename().string()
                        << " >>\"" << log << "\"\nexec \"$0.real\" \"$@\"\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  }
  EXPECT_EQ(Launch(), "");
  EXPECT_EQ(FileBytes(log), "seed-database\nellipsoid-editor-backup\n") << "the first launch";
  ASSERT_EQ(home.CopyNames().size(), 1u);

  EXPECT_EQ(Launch(), "");
  EXPECT_EQ(FileBytes(log), "seed-database\nellipsoid-editor-backup\n") << "an unchanged file";

  ExecSql(home.Database(), "DELETE FROM ELLIPSOIDS WHERE CODE = '7030'");
  EXPECT_EQ(Launch(), "");
  EXPECT_EQ(FileBytes(log), "seed-database\nellipsoid-editor-backup\nellipsoid-editor-backup\n");
  EXPECT_EQ(home.CopyNames().size(), 2u);
}

// A double click: two launches at once, the first one's copy held at its
// start by another program's write. One copy, and neither launch says a word.
TEST_F(LauncherSafetyCopy, TwoLaunchesAtOnceTakeOneCopyAndSayNothing) {
  CreateSampleDatabase(home.Database());
  // In place of the editor, a stand-in that ends at once.
  std::filesystem::remove(prefix.File("bin/ellipsoid-editor"));
  std::ofstream(prefix.File("bin/ellipsoid-editor")) << "#!/bin/sh\nexit 0\n";
  std::filesystem::permissions(prefix.File("bin/ellipsoid-editor"),
                               std::filesystem::perms::owner_all);
  const std::string launcher = prefix.File("bin/ellipsoid-editor-launch");
  CommandResult first{}, second{};
  {
    OtherProgramLock writer(home.Database(), OtherProgramLock::kExclusive);
    std::thread one([&] { first = RunCommand({launcher}); });
    EXPECT_TRUE(WaitForPartialCopy(home, 20)) << "the copy did not begin";
    std::thread two([&] { second = RunCommand({launcher}); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    writer.Release();
    one.join();
    two.join();
  }
  for (const CommandResult* launch : {&first, &second}) {
    EXPECT_EQ(launch->exitCode, 0);
    EXPECT_EQ(launch->output + launch->errors, "");
  }
  EXPECT_EQ(home.CopyNames().size(), 1u);
}

// The copies deleted, the file unchanged: the session does not start without
// a copy of its state.
TEST_F(LauncherSafetyCopy, AnUnchangedFileWhoseCopiesAreGoneIsCopiedAgain) {
  EXPECT_EQ(Launch(), "");
  ASSERT_EQ(home.CopyNames().size(), 1u);
  std::filesystem::remove(home.CopyDirectory() + "/" + home.CopyNames()[0]);
  EXPECT_EQ(Launch(), "");
  ASSERT_EQ(home.CopyNames().size(), 1u) << "a session started with no copy";
  EXPECT_EQ(QueryValue(home.CopyDirectory() + "/" + home.CopyNames()[0],
                       "SELECT COUNT(*) FROM ELLIPSOIDS"),
            "49");
}

// Another program in the middle of a large WAL write (its pages spilled into
// the WAL as frames of no commit yet): the file has not changed, and a launch
// takes no copy; once it commits, the next launch does.
TEST_F(LauncherSafetyCopy, AnUnfinishedWalWriteIsNoChange) {
  CreateSampleDatabase(home.Database());
  ExecSql(home.Database(), "PRAGMA journal_mode=WAL");
  EXPECT_EQ(Launch(), "");
  ASSERT_EQ(home.CopyNames().size(), 1u);
  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open(home.Database().c_str(), &writer), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(writer,
                         "PRAGMA cache_size=1; BEGIN; CREATE TABLE FILLER(X); INSERT INTO FILLER "
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i "
                         "< 300) SELECT randomblob(1000) FROM n;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  ASSERT_GT(std::filesystem::file_size(home.Database() + "-wal"), 100'000u) << "nothing spilled";
  EXPECT_EQ(Launch(), "");
  EXPECT_EQ(home.CopyNames().size(), 1u) << "an unfinished write was taken for a change";
  ASSERT_EQ(sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(writer);
  EXPECT_EQ(Launch(), "");
  ASSERT_EQ(home.CopyNames().size(), 2u);
  EXPECT_EQ(
      QueryValue(home.CopyDirectory() + "/" + home.CopyNames()[1], "SELECT COUNT(*) FROM FILLER"),
      "300");
}

// A writer killed in the middle of its transaction left a hot journal: the
// launch's copy holds the last committed state.
TEST_F(LauncherSafetyCopy, AfterAWriterWasKilledTheCopyHoldsTheLastCommit) {
  CreateSampleDatabase(home.Database());
  const auto names = QuerySql(home.Database(), "SELECT NAME FROM ELLIPSOIDS ORDER BY rowid");
  KillAWriterMidTransaction(home.Database(), home.File("ready"));

  EXPECT_EQ(Launch(), "");
  ASSERT_EQ(home.CopyNames().size(), 1u) << "no copy after the crash";
  const std::string copy = home.CopyDirectory() + "/" + home.CopyNames()[0];
  EXPECT_EQ(IntegrityCheck(copy), "ok");
  EXPECT_EQ(QuerySql(copy, "SELECT NAME FROM ELLIPSOIDS ORDER BY rowid"), names);
}
