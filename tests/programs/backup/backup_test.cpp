// ellipsoid-editor-backup, the launcher's safety copy, run as the launcher
// runs it on real files in a temporary home: what it prints, its exit code,
// and the copies and the database afterwards.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>

#include "support/database_file.h"
#include "support/immutable.h"
#include "support/other_program.h"
#include "support/program.h"
#include "support/user_home.h"

namespace {

const std::string kBackup = ELLIPSOID_BINARY_DIR "/ellipsoid-editor-backup";

CommandResult Backup(const std::string& database) {
  return RunCommand({kBackup, database});
}

timespec ModificationTime(const std::string& path) {
  struct stat file {};
  stat(path.c_str(), &file);
  return file.st_mtim;
}

// A change another program commits, so that the file's time moves on.
void Change(const std::string& database, int n) {
  ExecSql(database,
          "UPDATE ELLIPSOIDS SET NAME = 'Changed " + std::to_string(n) + "' WHERE CODE = '7030'");
}

class SafetyCopy : public ::testing::Test {
 protected:
  UserHome home;
};

}  // namespace

TEST_F(SafetyCopy, TheFirstRunCopiesTheDatabaseAndAnUnchangedOneIsNotCopiedAgain) {
  CreateSampleDatabase(home.Database());
  const std::string before = FileBytes(home.Database());

  const CommandResult first = Backup(home.Database());
  EXPECT_EQ(first.exitCode, 0);
  EXPECT_EQ(first.output + first.errors, "");
  const auto copies = home.CopyNames();
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_TRUE(std::regex_match(
      copies[0], std::regex(R"(datums-\d{4}-\d\d-\d\dT\d{6}\.\d{3}Z-[0-9a-f]{8}\.s3db)")))
      << copies[0];
  const std::string copy = home.CopyDirectory() + "/" + copies[0];
  EXPECT_EQ(IntegrityCheck(copy), "ok");
  const std::string all = "SELECT NAME, CODE, A, B, INV_F FROM ELLIPSOIDS ORDER BY CODE";
  EXPECT_EQ(QuerySql(copy, all), QuerySql(home.Database(), all));
  EXPECT_TRUE(FileBytes(home.Database()) == before) << "the database was written";

  const CommandResult second = Backup(home.Database());
  EXPECT_EQ(second.exitCode, 0);
  EXPECT_EQ(second.output + second.errors, "");
  EXPECT_EQ(home.CopyNames(), copies) << "an unchanged file was copied again";

  Change(home.Database(), 1);
  EXPECT_EQ(Backup(home.Database()).exitCode, 0);
  const auto after = home.CopyNames();
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0], copies[0]);
  EXPECT_EQ(QueryValue(home.CopyDirectory() + "/" + after[1],
                       "SELECT NAME FROM ELLIPSOIDS WHERE CODE = '7030'"),
            "Changed 1");
}

TEST_F(SafetyCopy, TheEleventhCopyRemovesTheOldest) {
  CreateSampleDatabase(home.Database());
  std::vector<std::string> taken;
  for (int n = 1; n <= 11; ++n) {
    Change(home.Database(), n);
    ASSERT_EQ(Backup(home.Database()).exitCode, 0);
    const auto names = home.CopyNames();
    ASSERT_FALSE(names.empty());
    taken.push_back(names.back());
  }
  const auto kept = home.CopyNames();
  EXPECT_EQ(kept, std::vector<std::string>(taken.begin() + 1, taken.end()));
  EXPECT_EQ(QueryValue(home.CopyDirectory() + "/" + kept.front(),
                       "SELECT NAME FROM ELLIPSOIDS WHERE CODE = '7030'"),
            "Changed 2");
}

TEST_F(SafetyCopy, AChangeThatIsOnlyInTheWalFileIsCopied) {
  CreateSampleDatabase(home.Database());
  ExecSql(home.Database(), "PRAGMA journal_mode=WAL");
  ASSERT_EQ(Backup(home.Database()).exitCode, 0);
  // While another program keeps the file open, a commit stays in the WAL
  // file and the database file itself is not written.
  OtherProgramLock reader(home.Database());
  const timespec fileTime = ModificationTime(home.Database());
  Change(home.Database(), 1);
  ASSERT_EQ(ModificationTime(home.Database()).tv_sec, fileTime.tv_sec);
  ASSERT_EQ(ModificationTime(home.Database()).tv_nsec, fileTime.tv_nsec);
  ASSERT_EQ(Backup(home.Database()).exitCode, 0);
  const auto names = home.CopyNames();
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(QueryValue(home.CopyDirectory() + "/" + names[1],
                       "SELECT NAME FROM ELLIPSOIDS WHERE CODE = '7030'"),
            "Changed 1");
}

// Reading a WAL database leaves an empty WAL file with a new time beside it;
// that is no change. The copies themselves are in rollback mode, so reading
// them (as --list and restore do) leaves nothing beside them.
TEST_F(SafetyCopy, AnUnchangedWalDatabaseIsNotCopiedAgainAndItsCopiesLeaveNoFilesBeside) {
  CreateSampleDatabase(home.Database());
  ExecSql(home.Database(), "PRAGMA journal_mode=WAL");
  ASSERT_EQ(Backup(home.Database()).exitCode, 0);
  ASSERT_EQ(Backup(home.Database()).exitCode, 0);
  QueryValue(home.Database(), "SELECT COUNT(*) FROM ELLIPSOIDS");  // another program reads
  ASSERT_EQ(Backup(home.Database()).exitCode, 0);
  const auto names = home.CopyNames();
  ASSERT_EQ(names.size(), 1u) << "an unchanged file was copied again";
  const std::string copy = home.CopyDirectory() + "/" + names[0];
  EXPECT_EQ(QueryValue(copy, "PRAGMA journal_mode"), "delete");
  EXPECT_EQ(QueryValue(copy, "SELECT COUNT(*) FROM ELLIPSOIDS"), "49");
  EXPECT_EQ(home.CopyNames(), names);  // no -wal or -shm beside the copy
}

TEST_F(SafetyCopy, NothingToCopyOrACopyThatFails) {
  struct Case {
    std::string name;
    std::function<void(const std::string&)> make;  // nullptr: no file
    int exitCode;
    std::string error;  // what stderr holds; empty: nothing
  };
  const std::vector<Case> cases = {
      {"no file", nullptr, 0, ""},
      {"an empty file", [](const std::string& path) { std::ofstream{path}; }, 0, ""},
      {"not a database",
       [](const std::string& path) { std::ofstream{path} << std::string(4096, 'x'); }, 1,
       "file is not a database"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(home.File("state"));
    std::filesystem::remove(home.Database());
    if (c.make) c.make(home.Database());
    const std::string before = c.make ? FileBytes(home.Database()) : "";

    const CommandResult result = Backup(home.Database());
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.output, "");
    if (c.error.empty()) {
      EXPECT_EQ(result.errors, "");
      EXPECT_FALSE(std::filesystem::exists(home.File("state"))) << "created the copy directory";
    } else {
      EXPECT_TRUE(result.errors.starts_with("ellipsoid-editor-backup: no safety copy taken: "))
          << result.errors;
      EXPECT_NE(result.errors.find(c.error), std::string::npos) << result.errors;
    }
    EXPECT_EQ(home.CopyNames(), std::vector<std::string>()) << "left a copy or part of one";
    EXPECT_EQ(std::filesystem::exists(home.Database()), bool(c.make));
    if (c.make) {
      EXPECT_TRUE(FileBytes(home.Database()) == before);
    }
  }
}

TEST_F(SafetyCopy, AReadOnlyCopyDirectoryIsReportedAndTheOldCopiesStay) {
  CreateSampleDatabase(home.Database());
  ASSERT_EQ(Backup(home.Database()).exitCode, 0);
  const auto copies = home.CopyNames();
  Change(home.Database(), 1);
  const std::string before = FileBytes(home.Database());
  Immutable readOnly(home.CopyDirectory());
  if (!readOnly.Applied()) GTEST_SKIP() << "chattr +i is refused here";

  const CommandResult result = Backup(home.Database());
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.output, "");
  EXPECT_TRUE(result.errors.starts_with("ellipsoid-editor-backup: no safety copy taken: "))
      << result.errors;
  EXPECT_NE(result.errors.find("unable to open database file"), std::string::npos) << result.errors;
  readOnly.Undo();
  EXPECT_EQ(home.CopyNames(), copies);
  EXPECT_TRUE(FileBytes(home.Database()) == before);

  // Once the directory can be written again, the next run copies the change.
  EXPECT_EQ(Backup(home.Database()).exitCode, 0);
  EXPECT_EQ(home.CopyNames().size(), 2u);
}

TEST_F(SafetyCopy, AReadOnlyStateDirectoryIsReported) {
  CreateSampleDatabase(home.Database());
  std::filesystem::create_directories(home.File("state"));
  Immutable readOnly(home.File("state"));
  if (!readOnly.Applied()) GTEST_SKIP() << "chattr +i is refused here";

  const CommandResult result = Backup(home.Database());
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.errors, "ellipsoid-editor-backup: no safety copy taken: " +
                               home.CopyDirectory() + ": Operation not permitted\n");
  readOnly.Undo();
  EXPECT_TRUE(std::filesystem::is_empty(home.File("state")));
}

TEST_F(SafetyCopy, ADatabaseAnotherProgramIsWritingIsReportedAsLocked) {
  CreateSampleDatabase(home.Database());
  OtherProgramLock writer(home.Database(), OtherProgramLock::kExclusive);
  const CommandResult result = Backup(home.Database());
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.errors, "ellipsoid-editor-backup: no safety copy taken: " + home.Database() +
                               ": database is locked\n");
  EXPECT_EQ(home.CopyNames(), std::vector<std::string>());
}

TEST(SafetyCopyProgram, AnswersHelpVersionAndWrongArguments) {
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    std::string outputStart, errorsStart;
  };
  const std::vector<Case> cases = {
      {{"--help"}, 0, "Usage: ellipsoid-editor-backup DATABASE\n", ""},
      {{"--version"}, 0, "ellipsoid-editor-backup " ELLIPSOID_VERSION "\n", ""},
      {{}, 2, "", "ellipsoid-editor-backup: expects the path of one database file\nUsage: "},
      {{"a", "b"}, 2, "", "ellipsoid-editor-backup: expects the path of one database file\n"},
      {{"--force"}, 2, "", "ellipsoid-editor-backup: expects the path of one database file\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {kBackup};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    const CommandResult result = RunCommand(argv);
    SCOPED_TRACE(result.output + result.errors);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_TRUE(result.output.starts_with(c.outputStart));
    EXPECT_TRUE(result.errors.starts_with(c.errorsStart));
    EXPECT_EQ(c.exitCode == 0, result.errors.empty());
  }
}
