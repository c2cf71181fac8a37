// ellipsoid-editor-check on files that lie about their rows, each run under
// a deadline of its own (coreutils' timeout), since the faults these tests
// guard against are a hang: a unique index damaged outside SQLite, a view
// whose rows vary from one read to the next, a FIFO in the database's place;
// and the message for a file another program is writing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>

#include "support/database_file.h"
#include "support/other_program.h"
#include "support/program.h"
#include "support/user_home.h"

namespace {

const std::string kCheck = ELLIPSOID_BINARY_DIR "/ellipsoid-editor-check";
constexpr int kTimedOut = 124;  // timeout's exit code

// The checker, killed after 20 seconds.
CommandResult CheckWithDeadline(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), {"/usr/bin/timeout", "-s", "KILL", "20", kCheck});
  CommandResult result = RunCommand(arguments);
  if (result.exitCode == 128 + SIGKILL) result.exitCode = kTimedOut;
  return result;
}

const std::string kTable =
    "CREATE TABLE ELLIPSOIDS (NAME VARCHAR(50), CODE VARCHAR(8) PRIMARY KEY, A DOUBLE, B DOUBLE, "
    "INV_F DOUBLE)";

// `count` rows from `first` on, each with a figure of its own and B as the
// editor derives it (within the checker's tolerance); code 'C<i>'.
std::string Rows(int first, int count) {
  return "WITH RECURSIVE n(i) AS (SELECT " + std::to_string(first) +
         " UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(first + count - 1) +
         ") INSERT INTO ELLIPSOIDS SELECT 'E' || i, 'C' || i, 6378000 + i, (6378000 + i) - "
         "(6378000 + i) / 298.25, 298.25 FROM n;";
}

}  // namespace

// The primary key's index holds the first 10 rows only: the other 4,990 were
// added while the schema hid it (PRAGMA writable_schema), as a tool or a
// damaged disk may leave a file. quick_check finds nothing.
TEST(CheckDamagedFile, AUniqueIndexOfFewerEntriesThanRowsIsReportedAndNotTrusted) {
  UserHome home;
  const std::string database = home.Database();
  ExecSql(database, kTable + ";" + Rows(1, 10));
  const std::string root =
      QueryValue(database,
                 "SELECT rootpage FROM sqlite_schema WHERE name = 'sqlite_autoindex_ELLIPSOIDS_1'")
          .value();
  std::string withoutKey = kTable;
  withoutKey.erase(withoutKey.find(" PRIMARY KEY"), 12);
  ExecSql(database, "PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = '" + withoutKey +
                        "' WHERE name = 'ELLIPSOIDS'; DELETE FROM sqlite_schema WHERE name = "
                        "'sqlite_autoindex_ELLIPSOIDS_1';");
  // Row 5000 repeats the code of row 4999, which the index would refuse.
  ExecSql(database, Rows(11, 4989) +
                        "INSERT INTO ELLIPSOIDS VALUES ('E5000', 'C4999', 6378000 + 5000, "
                        "6378000 + 5000 - (6378000 + 5000) / 298.25, 298.25)");
  ExecSql(database, "PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = '" + kTable +
                        "' WHERE name = 'ELLIPSOIDS'; INSERT INTO sqlite_schema VALUES ('index', "
                        "'sqlite_autoindex_ELLIPSOIDS_1', 'ELLIPSOIDS', " +
                        root + ", NULL);");
  ASSERT_EQ(QueryValue(database, "PRAGMA quick_check"), "ok");
  ASSERT_EQ(QueryValue(database, "SELECT COUNT(*) FROM ELLIPSOIDS"), "10");
  ASSERT_EQ(QueryValue(database, "SELECT COUNT(*) FROM ELLIPSOIDS NOT INDEXED"), "5000");

  const CommandResult result = CheckWithDeadline({});
  EXPECT_EQ(result.exitCode, 1) << result.errors;
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(result.output,
            "ELLIPSOIDS: the unique index sqlite_autoindex_ELLIPSOIDS_1 on CODE holds 10 entries "
            "for 5000 rows: the file is damaged (REINDEX rebuilds the index); the codes were "
            "compared without it\n"
            "row 4999 (C4999, E4999): the code C4999 is used by 2 rows, the first of them row "
            "4999\n"
            "row 5000 (C4999, E5000): the code C4999 is used by 2 rows, the first of them row "
            "4999\n"
            "5000 rows, 3 findings\n");

  // The file is as it was; rebuilding the index, as the finding says, meets
  // the duplicate the index should have refused.
  const std::string before = FileBytes(database);
  const CommandResult reindex = RunCommand({"/usr/bin/sqlite3", database, "REINDEX"});
  EXPECT_NE(reindex.exitCode, 0);
  EXPECT_NE(reindex.errors.find("UNIQUE constraint failed: ELLIPSOIDS.CODE"), std::string::npos)
      << reindex.errors;
  EXPECT_TRUE(FileBytes(database) == before);
}

// Each read of the view draws its rows anew: the passes cannot agree, and
// the checker says so rather than comparing rows it never read together.
TEST(CheckDamagedFile, AViewWhoseRowsVaryEndsWithAnErrorEveryTime) {
  UserHome home;
  const std::string database = home.Database();
  ExecSql(database,
          "CREATE TABLE T (NAME VARCHAR(50), CODE VARCHAR(8), A DOUBLE, B DOUBLE, INV_F DOUBLE);"
          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
          "INSERT INTO T SELECT 'E' || i, 'C' || i, 6378137, 6356752.3142451793, 298.257223563 "
          "FROM n;"
          "CREATE VIEW ELLIPSOIDS AS SELECT * FROM T WHERE abs(random()) % 3 > 0;");
  for (int run = 0; run < 12; ++run) {
    SCOPED_TRACE(run);
    const CommandResult result = CheckWithDeadline({});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.errors, "ellipsoid-editor-check: " + database +
                                 ": ELLIPSOIDS gave other rows when read again in the same "
                                 "transaction (a view whose rows vary?); the rows cannot be "
                                 "compared\n");
  }
}

TEST(CheckDamagedFile, AFifoOrADirectoryIsRefusedAtOnce) {
  UserHome home;
  const std::string fifo = home.Database();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string directory = home.File("a directory.s3db");
  std::filesystem::create_directory(directory);
  struct Case {
    std::vector<std::string> arguments;
    std::string errors;
  };
  const std::vector<Case> cases = {
      {{}, fifo + ": it is a named pipe (FIFO), not a database file"},
      {{"--database", fifo, "--epsg"}, fifo + ": it is a named pipe (FIFO), not a database file"},
      {{"--database", directory}, directory + ": it is a directory, not a database file"},
  };
  for (const Case& c : cases) {
    const CommandResult result = CheckWithDeadline(c.arguments);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.errors, "ellipsoid-editor-check: " + c.errors + "\n");
  }
  // The FIFO is still a FIFO: nothing was put in its place.
  struct stat status {};
  ASSERT_EQ(stat(fifo.c_str(), &status), 0);
  EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

// A read waits only for a write under way, two seconds once; the message
// says so, and that nothing was read or written, whoever holds the file. A
// dry run of the fix only reads too.
TEST(CheckDamagedFile, AFileAnotherProgramWritesIsNamedLockedAndTheNextCheckReadsIt) {
  UserHome home;
  CreateSampleDatabase(home.Database());
  const std::string before = FileBytes(home.Database());
  {
    OtherProgramLock writer(home.Database(), OtherProgramLock::kExclusive);
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, {"--fix-stale-b", "--dry-run"}}) {
      SCOPED_TRACE(arguments.empty() ? "check" : "fix, dry run");
      const auto start = std::chrono::steady_clock::now();
      const CommandResult locked = CheckWithDeadline(arguments);
      const std::chrono::duration<double> waited = std::chrono::steady_clock::now() - start;
      EXPECT_EQ(locked.exitCode, 3);
      EXPECT_EQ(locked.output, "");
      EXPECT_EQ(locked.errors, "ellipsoid-editor-check: " + home.Database() +
                                   " is locked by another program writing to it (the editor or "
                                   "any other); nothing was read and nothing written: try again "
                                   "when that program is done\n");
      EXPECT_GE(waited.count(), 1.9);
      EXPECT_LT(waited.count(), 3.5) << "waited for the lock more than once";
      EXPECT_FALSE(writer.Releasing());
    }
  }
  EXPECT_TRUE(FileBytes(home.Database()) == before);
  EXPECT_TRUE(home.CopyNames().empty());
  const CommandResult free = CheckWithDeadline({"--epsg"});
  EXPECT_EQ(free.exitCode, 0);
  EXPECT_TRUE(free.output.starts_with("49 rows, 0 findings; EPSG ")) << free.output;
}
