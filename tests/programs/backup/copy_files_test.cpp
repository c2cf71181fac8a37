// What the copies' own files meet: a full disk under the copy directory is
// named as that directory's, and reading a copy whose header says WAL mode
// (one taken by an older version, say) leaves no file beside it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "programs/backup/backup_program.h"
#include "support/database_file.h"
#include "support/program.h"
#include "support/small_disk.h"
#include "support/user_home.h"

namespace fs = std::filesystem;

// Runs the backup and restore programs on real files, then looks at the directory the copies live
// in, not only at what the programs print. The first test moves the state directory onto a small
// disk through XDG_STATE_HOME and back again; the second puts a copy in the copy directory by hand
// and restores from it. Each test has a UserHome of its own.
TEST(CopyFiles, AFullCopyDiskIsNamedAndLeavesNothing) {
  UserHome home;
  CreateSampleDatabase(home.Database());
  // 200 blobs of 1000 random bytes add at least 200,000 bytes to the database, and a copy has to
  // hold them all.
  ExecSql(home.Database(),
          "CREATE TABLE FILLER(X); INSERT INTO FILLER WITH RECURSIVE n(i) AS "
          "(SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) SELECT "
          "randomblob(1000) FROM n");
  SmallDisk disk(128);
  if (!disk.Mounted()) GTEST_SKIP() << "mounting a small disk is refused here";
  const std::string state = disk.File("state");
  setenv("XDG_STATE_HOME", state.c_str(), 1);
  const std::string directory = state + "/ellipsoid-editor/backups";
  const CommandResult full = Backup(home.Database());
  EXPECT_EQ(full.exitCode, 1);
  EXPECT_EQ(full.errors, "ellipsoid-editor-backup: no safety copy taken: " + directory +
                             ": the copy cannot be written: database or disk is full\n");
  std::vector<std::string> left;
  // directory_iterator throws on a missing directory, so this loop also needs the failed run to
  // have made it. Its lock file may stay.
  for (const auto& entry : fs::directory_iterator(directory))
    if (entry.path().filename() != ".lock") left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>()) << "part of a copy was left";
  setenv("XDG_STATE_HOME", home.File("state").c_str(), 1);
  // The next run, with room, copies.
  EXPECT_EQ(Backup(home.Database()).exitCode, 0);
  EXPECT_EQ(home.CopyNames().size(), 1u);
}

TEST(CopyFiles, ReadingACopyInWalModeLeavesNothingBesideIt) {
  UserHome home;
  CreateSampleDatabase(home.Database());
  fs::create_directories(home.CopyDirectory());
  const std::string copy = home.CopyDirectory() + "/datums.s3db";
  CreateSampleDatabase(copy);
  ExecSql(copy, "PRAGMA journal_mode=WAL");
  ASSERT_EQ(QueryValue(copy, "PRAGMA journal_mode"), "wal");
  // Closing the last connection checkpoints and removes the WAL, while the header keeps the mode:
  // a file found beside the copy later comes from a restore run.
  ASSERT_FALSE(fs::exists(copy + "-wal"));
  ExecSql(home.Database(), "DELETE FROM ELLIPSOIDS WHERE CODE = '7030'");

  const std::string restore = ELLIPSOID_BINARY_DIR "/ellipsoid-editor-restore";
  // The dry run leaves the row deleted, so the restore after it still has something to put back.
  const CommandResult dryRun = RunCommand(
      {restore, "--database", home.Database(), "--from", copy, "--code", "7030", "--dry-run"});
  EXPECT_EQ(dryRun.exitCode, 0) << dryRun.errors;
  EXPECT_NE(dryRun.output.find("WGS 84"), std::string::npos) << dryRun.output;
  const CommandResult restored =
      RunCommand({restore, "--database", home.Database(), "--from", copy, "--code", "7030"});
  EXPECT_EQ(restored.exitCode, 0) << restored.errors;
  EXPECT_EQ(QueryValue(home.Database(), "SELECT NAME FROM ELLIPSOIDS WHERE CODE = '7030'"),
            "WGS 84");
  for (const char* beside : {"-wal", "-shm", "-journal"})
    EXPECT_FALSE(fs::exists(copy + beside)) << beside << " left beside the copy";
}
