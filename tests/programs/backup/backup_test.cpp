// ellipsoid-editor-backup, the launcher's safety copy, run as the launcher
// runs it on real files in a temporary home: what it prints, its exit code,
// and the copies and the database afterwards.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

#include "programs/backup/backup_program.h"
#include "support/database_file.h"
#include "support/immutable.h"
#include "support/other_program.h"
#include "support/program.h"
#include "support/user_home.h"

namespace {

timespec ModificationTime(const std::string& path) {
  struct stat file {};
  stat(path.c_str(), &file);
  return file.st_mtim;
}

class SafetyCopy : public ::testing::Test {
 protected:
  std::string Copy(const std::string& name) const { return home.CopyDirectory() + "/" + name; }
  // Points the settings at `directory`, as the user's configured one.
  void Configure(const std::string& directory) {
    std::filesystem::create_directories(home.File("config/ellipsoid-editor"));
    std::ofstream(home.File("config/ellipsoid-editor/ellipsoid-editor.conf"))
        << "[General]\nDatabaseDirectory=" << directory << "\n";
  }
  // The paths ellipsoid-editor-restore --list prints, in its order.
  std::vector<std::string> ListedPaths() const {
    const CommandResult list =
        RunCommand({ELLIPSOID_BINARY_DIR "/ellipsoid-editor-restore", "--list"});
    EXPECT_EQ(list.exitCode, 0) << list.errors;
    std::vector<std::string> paths;
    std::istringstream lines(list.output);
    for (std::string line; std::getline(lines, line);) {
      const auto start = line.find("  " + home.CopyDirectory());
      paths.push_back(start == std::string::npos ? line : line.substr(start + 2));
    }
    return paths;
  }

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
      copies[0], std::regex(R"(datums-\d{4}-\d\d-\d\dT\d{6}\.\d{3}Z-[0-9a-f]{32}\.s3db)")))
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
  EXPECT_NE(result.errors.find("Operation not permitted"), std::string::npos) << result.errors;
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

// Whatever the clock said when copies were taken: the new copy is kept, the
// ones dated in the future are reported once and kept out of the count, and
// "unchanged" means unchanged since the copy taken last.
TEST_F(SafetyCopy, CopiesDatedInTheFutureNeverCostACopy) {
  CreateSampleDatabase(home.Database());
  ASSERT_EQ(Backup(home.Database()).exitCode, 0);
  const std::string first = home.CopyNames().at(0);
  const std::string tag = first.substr(first.rfind('-') + 1);
  std::vector<std::string> future;
  for (int day = 1; day <= 10; ++day) {
    future.push_back("datums-2099-01-" + std::string(day < 10 ? "0" : "") + std::to_string(day) +
                     "T000000.000Z-" + tag);
    std::filesystem::copy_file(Copy(first), Copy(future.back()));
  }

  Change(home.Database(), 1);
  const CommandResult reported = Backup(home.Database());
  EXPECT_EQ(reported.exitCode, 0);
  std::string expected;
  for (int day = 1; day <= 10; ++day)
    expected += "ellipsoid-editor-backup: " + Copy(future[day - 1]) + " is dated 2099-01-" +
                (day < 10 ? "0" : "") + std::to_string(day) +
                " 00:00:00.000 UTC, in the future: the clock was ahead when it was taken, or is "
                "behind now. It is kept, and not counted among the newest 10\n";
  EXPECT_EQ(reported.errors, expected);
  std::vector<std::string> taken = {first};
  auto names = home.CopyNames();
  ASSERT_EQ(names.size(), 12u) << "the copy just taken was removed";
  taken.push_back(names[1]);
  EXPECT_EQ(NameOf7030(Copy(taken[1])), "Changed 1");

  // Unchanged since the copy taken last, not since the newest by name.
  const CommandResult unchanged = Backup(home.Database());
  EXPECT_EQ(unchanged.exitCode, 0);
  EXPECT_EQ(unchanged.errors, "") << "reported twice";
  EXPECT_EQ(home.CopyNames(), names) << "an unchanged file was copied again";

  for (int n = 2; n <= 12; ++n) {
    Change(home.Database(), n);
    const CommandResult result = Backup(home.Database());
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.errors, "");
    names = home.CopyNames();
    ASSERT_EQ(names.size(), std::min<std::size_t>(n + 1, 10) + 10);
    taken.push_back(names[names.size() - 11]);  // the newest dated up to now
    EXPECT_EQ(NameOf7030(Copy(taken.back())), "Changed " + std::to_string(n));
  }
  // The newest ten states copied, and every copy dated in the future.
  std::vector<std::string> kept(taken.end() - 10, taken.end());
  kept.insert(kept.end(), future.begin(), future.end());
  EXPECT_EQ(home.CopyNames(), kept);
}

// Ten runs on a file unchanged since its second copy keep the first state.
TEST_F(SafetyCopy, AnUnchangedFileIsComparedWithTheCopyTakenLast) {
  CreateSampleDatabase(home.Database());
  ASSERT_EQ(Backup(home.Database()).exitCode, 0);
  Change(home.Database(), 1);
  ASSERT_EQ(Backup(home.Database()).exitCode, 0);
  const auto names = home.CopyNames();
  ASSERT_EQ(names.size(), 2u);
  for (int run = 0; run < 10; ++run) ASSERT_EQ(Backup(home.Database()).exitCode, 0);
  EXPECT_EQ(home.CopyNames(), names);
  EXPECT_EQ(NameOf7030(Copy(names[0])), "WGS 84");
}

// A change that leaves the file's size, inode and time as they were (a file
// system whose times are coarser than the changes) is still a change: SQLite's
// change counter in the header moved.
TEST_F(SafetyCopy, AChangeIsToldWithoutTheFilesTime) {
  CreateSampleDatabase(home.Database());
  ASSERT_EQ(Backup(home.Database()).exitCode, 0);
  const timespec before = ModificationTime(home.Database());
  const auto size = std::filesystem::file_size(home.Database());
  Change(home.Database(), 1);
  const timespec times[2] = {before, before};
  ASSERT_EQ(utimensat(AT_FDCWD, home.Database().c_str(), times, 0), 0);
  ASSERT_EQ(ModificationTime(home.Database()).tv_nsec, before.tv_nsec);
  ASSERT_EQ(std::filesystem::file_size(home.Database()), size);

  ASSERT_EQ(Backup(home.Database()).exitCode, 0);
  const auto names = home.CopyNames();
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(NameOf7030(Copy(names[1])), "Changed 1");
}

// Two databases named datums.s3db in two directories: each keeps its own ten
// copies, and --list shows only the configured one's.
TEST_F(SafetyCopy, AnotherDatabaseOfTheSameNameKeepsItsCopiesApart) {
  const std::string mine = home.File("mine/datums.s3db"), other = home.File("other/datums.s3db");
  for (const std::string& database : {mine, other}) {
    std::filesystem::create_directories(std::filesystem::path(database).parent_path());
    CreateSampleDatabase(database);
  }
  Configure(home.File("mine"));
  for (int n = 1; n <= 10; ++n) {
    Change(mine, n);
    ASSERT_EQ(Backup(mine).exitCode, 0);
  }
  const auto minesCopies = home.CopyNames();
  ASSERT_EQ(minesCopies.size(), 10u);
  Change(other, 1);
  ASSERT_EQ(Backup(other).exitCode, 0);
  ASSERT_EQ(home.CopyNames().size(), 11u);

  std::vector<std::string> listed;
  for (const std::string& name : minesCopies) listed.push_back(Copy(name));
  EXPECT_EQ(ListedPaths(), listed);
  for (const std::string& name : minesCopies)
    EXPECT_TRUE(std::filesystem::exists(Copy(name))) << name << " was removed";
}

// The copies belong to the path the links lead to, whether or not the file
// is there: a database behind a linked directory, or a link to a drive that
// is not mounted, still lists its copies.
TEST_F(SafetyCopy, CopiesOfALinkedDatabaseAreListedWhileItsFileIsAway) {
  namespace fs = std::filesystem;
  const std::string drive = home.File("drive"), away = home.File("drive, unmounted");
  const struct {
    std::string name;
    std::function<void()> link;  // makes home/linked/datums.s3db lead into the drive
  } cases[] = {
      {"a linked directory",
       [&] { fs::create_directory_symlink(drive + "/geodesy", home.File("linked")); }},
      {"a link to the file",
       [&] {
         fs::create_directories(home.File("linked"));
         fs::create_symlink(drive + "/geodesy/datums.s3db", home.File("linked/datums.s3db"));
       }},
  };
  Configure(home.File("linked"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& path : {home.File("linked"), drive, away, home.File("state")})
      fs::remove_all(path);
    fs::create_directories(drive + "/geodesy");
    CreateSampleDatabase(drive + "/geodesy/datums.s3db");
    c.link();
    const std::string database = home.File("linked/datums.s3db");
    ASSERT_EQ(Backup(database).exitCode, 0);
    Change(database, 1);
    ASSERT_EQ(Backup(database).exitCode, 0);
    const auto listed = ListedPaths();
    ASSERT_EQ(listed.size(), 2u);

    fs::rename(drive, away);  // the drive unmounted
    EXPECT_EQ(ListedPaths(), listed);
    const CommandResult backup = Backup(database);
    EXPECT_EQ(backup.exitCode, 0) << backup.errors;
    fs::rename(away, drive);
    fs::remove(drive + "/geodesy/datums.s3db");  // the file deleted, its directory there
    EXPECT_EQ(ListedPaths(), listed);
  }
}

// A database in WAL mode reached through a link: SQLite keeps its WAL file
// beside the link's target, and a change only there is copied.
TEST_F(SafetyCopy, AChangeOnlyInTheWalFileOfALinkedDatabaseIsCopied) {
  const std::string target = home.File("shared/geodesy.sqlite");
  std::filesystem::create_directories(home.File("shared"));
  CreateSampleDatabase(target);
  ExecSql(target, "PRAGMA journal_mode=WAL");
  std::filesystem::create_symlink("../../shared/geodesy.sqlite", home.Database());
  ASSERT_EQ(Backup(home.Database()).exitCode, 0);
  OtherProgramLock reader(home.Database());  // keeps the commit in the WAL file
  const timespec fileTime = ModificationTime(target);
  Change(home.Database(), 1);
  ASSERT_TRUE(std::filesystem::file_size(target + "-wal") > 0);
  ASSERT_FALSE(std::filesystem::exists(home.Database() + "-wal"));
  ASSERT_EQ(ModificationTime(target).tv_nsec, fileTime.tv_nsec);

  ASSERT_EQ(Backup(home.Database()).exitCode, 0);
  const auto names = home.CopyNames();
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(NameOf7030(Copy(names[1])), "Changed 1");
  // The WAL file still holds the change: the same frames, no new copy.
  ASSERT_EQ(Backup(home.Database()).exitCode, 0);
  EXPECT_EQ(home.CopyNames(), names);
}

TEST_F(SafetyCopy, ACopyHasTheDatabasesPermissionBitsInAPrivateDirectory) {
  CreateSampleDatabase(home.Database());
  for (const mode_t mode : {0600, 0640, 0664, 0400}) {
    SCOPED_TRACE(mode);
    std::filesystem::remove_all(home.File("state"));
    ASSERT_EQ(chmod(home.Database().c_str(), mode), 0);
    ASSERT_EQ(Backup(home.Database()).exitCode, 0);
    struct stat copy {
    }, directory{};
    ASSERT_EQ(stat(Copy(home.CopyNames().at(0)).c_str(), &copy), 0);
    EXPECT_EQ(copy.st_mode & 07777, mode);
    ASSERT_EQ(stat(home.File("state").c_str(), &directory), 0);
    EXPECT_EQ(directory.st_mode & 07777, 0700u);
  }
}

// A file that opens but fails SQLite's quick check is copied, named and listed
// as damaged, and the ten intact copies before it stay.
TEST_F(SafetyCopy, ADamagedFileIsCopiedAsDamagedBesideTheIntactCopies) {
  CreateSampleDatabase(home.Database());
  for (int n = 1; n <= 10; ++n) {
    Change(home.Database(), n);
    ASSERT_EQ(Backup(home.Database()).exitCode, 0);
  }
  const auto intact = home.CopyNames();
  ASSERT_EQ(intact.size(), 10u);
  // The table's page points its first row outside the page.
  const long page = std::stol(*QueryValue(home.Database(), "PRAGMA page_size"));
  const long root = std::stol(
      *QueryValue(home.Database(), "SELECT rootpage FROM sqlite_master WHERE name = 'ELLIPSOIDS'"));
  {
    std::fstream file(home.Database(), std::ios::in | std::ios::out | std::ios::binary);
    file.seekg((root - 1) * page);
    ASSERT_EQ(file.get(), 0x0d) << "not a table leaf";
    file.seekp((root - 1) * page + 8);
    file.write("\xff\xf0", 2);
  }
  ASSERT_NE(QueryValue(home.Database(), "PRAGMA quick_check"), "ok");

  const CommandResult result = Backup(home.Database());
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_TRUE(result.errors.starts_with("ellipsoid-editor-backup: " + home.Database() +
                                        " fails SQLite's quick check ("))
      << result.errors;
  EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1) << "one line";
  const auto names = home.CopyNames();
  ASSERT_EQ(names.size(), 11u);
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 10), intact);
  EXPECT_TRUE(names[10].ends_with("-damaged.s3db")) << names[10];
  EXPECT_NE(QueryValue(Copy(names[10]), "PRAGMA quick_check"), "ok");

  const CommandResult list =
      RunCommand({ELLIPSOID_BINARY_DIR "/ellipsoid-editor-restore", "--list"});
  EXPECT_TRUE(list.output.ends_with("  " + Copy(names[10]) +
                                    "  (damaged: the database failed SQLite's quick check)\n"))
      << list.output;
  EXPECT_EQ(std::count(list.output.begin(), list.output.end(), '\n'), 11);
  EXPECT_EQ(list.output.find("damaged: "), list.output.rfind("damaged: "));

  // Unchanged, it is not copied again.
  EXPECT_EQ(Backup(home.Database()).errors, "");
  EXPECT_EQ(home.CopyNames(), names);
}
