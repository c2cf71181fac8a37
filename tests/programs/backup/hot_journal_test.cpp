// A writer killed in the middle of its transaction leaves a hot journal. The
// programs that only read (the safety copy, the checker, a restore's dry run)
// read the last committed state, rolling the journal back as the editor
// would; where they cannot, they say that an interrupted program left it and
// what to do.
#include <gtest/gtest.h>

#include <filesystem>

#include "programs/backup/backup_program.h"
#include "support/database_file.h"
#include "support/immutable.h"
#include "support/interrupted_writer.h"
#include "support/program.h"
#include "support/user_home.h"

namespace fs = std::filesystem;

namespace {

class HotJournal : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateSampleDatabase(home.Database());
    sampleNames = QuerySql(home.Database(), "SELECT NAME FROM ELLIPSOIDS ORDER BY rowid");
    KillAWriterMidTransaction(home.Database(), home.File("ready"));
  }
  std::vector<SqlRow> sampleNames;
  UserHome home;
};

}  // namespace

TEST_F(HotJournal, TheCopyHoldsTheLastCommittedState) {
  const CommandResult backup = Backup(home.Database());
  EXPECT_EQ(backup.exitCode, 0) << backup.errors;
  EXPECT_EQ(backup.errors, "");
  ASSERT_EQ(home.CopyNames().size(), 1u);
  const std::string copy = home.CopyDirectory() + "/" + home.CopyNames()[0];
  EXPECT_EQ(IntegrityCheck(copy), "ok");
  EXPECT_EQ(QuerySql(copy, "SELECT NAME FROM ELLIPSOIDS ORDER BY rowid"), sampleNames);
  EXPECT_EQ(QueryValue(copy, "SELECT COUNT(*) FROM sqlite_schema WHERE name = 'FILLER'"), "0");
  // The file itself is as its last commit left it.
  EXPECT_FALSE(fs::exists(home.Database() + "-journal"));
  EXPECT_EQ(QuerySql(home.Database(), "SELECT NAME FROM ELLIPSOIDS ORDER BY rowid"), sampleNames);
}

TEST_F(HotJournal, TheCheckerAndADryRunReadTheLastCommittedState) {
  const CommandResult check =
      RunCommand({ELLIPSOID_BINARY_DIR "/ellipsoid-editor-check", "--database", home.Database()});
  EXPECT_NE(check.exitCode, 2) << check.errors;
  EXPECT_EQ(check.output.find("Interrupted"), std::string::npos) << check.output;
  EXPECT_EQ(check.errors, "");

  // A copy to restore from, then another interrupted writer.
  ASSERT_EQ(Backup(home.Database()).exitCode, 0);
  const std::string copy = home.CopyDirectory() + "/" + home.CopyNames().at(0);
  KillAWriterMidTransaction(home.Database(), home.File("ready"));
  const CommandResult dryRun =
      RunCommand({ELLIPSOID_BINARY_DIR "/ellipsoid-editor-restore", "--database", home.Database(),
                  "--from", copy, "--code", "7030", "--replace", "--dry-run"});
  EXPECT_EQ(dryRun.exitCode, 0) << dryRun.errors;
  EXPECT_EQ(dryRun.output.find("Interrupted"), std::string::npos) << dryRun.output;
  EXPECT_NE(dryRun.output.find("Nothing was written"), std::string::npos) << dryRun.output;
  EXPECT_EQ(QuerySql(home.Database(), "SELECT NAME FROM ELLIPSOIDS ORDER BY rowid"), sampleNames);
}

// A file that cannot be written (immutable): nothing can roll the journal
// back, and each program says so, then works once the file can be written.
TEST_F(HotJournal, AJournalThatCannotBeRolledBackIsNamedWithWhatToDo) {
  Immutable readOnly(home.Database());
  if (!readOnly.Applied()) GTEST_SKIP() << "chattr +i is refused here";
  const std::string named = home.Database() +
                            ": a program writing to it was interrupted and left " +
                            home.Database() + "-journal";
  const CommandResult backup = Backup(home.Database());
  EXPECT_EQ(backup.exitCode, 1);
  EXPECT_TRUE(backup.errors.starts_with("ellipsoid-editor-backup: no safety copy taken: " + named))
      << backup.errors;
  EXPECT_NE(backup.errors.find("open the file once with the editor"), std::string::npos);
  EXPECT_EQ(home.CopyNames().size(), 0u);
  const CommandResult check =
      RunCommand({ELLIPSOID_BINARY_DIR "/ellipsoid-editor-check", "--database", home.Database()});
  EXPECT_EQ(check.exitCode, 2);
  EXPECT_TRUE(check.errors.starts_with("ellipsoid-editor-check: " + named)) << check.errors;

  readOnly.Undo();
  EXPECT_EQ(Backup(home.Database()).exitCode, 0);
  EXPECT_EQ(home.CopyNames().size(), 1u);
}
