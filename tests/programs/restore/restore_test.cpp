// ellipsoid-editor-restore through its command line on real files in a
// temporary home: the list of copies, a deleted code put back byte for byte,
// a code that exists with and without --replace, and the editor holding the
// file. After each, the file and what the user was told.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "support/database_file.h"
#include "support/program.h"
#include "support/user_home.h"

namespace {

const std::string kRestore = ELLIPSOID_BINARY_DIR "/ellipsoid-editor-restore";
const std::string kBackup = ELLIPSOID_BINARY_DIR "/ellipsoid-editor-backup";
const std::string kCheck = ELLIPSOID_BINARY_DIR "/ellipsoid-editor-check";

// Every value of the rows with `code`, with the type SQLite stores it in.
std::vector<SqlRow> StoredRows(const std::string& path, const std::string& code) {
  return QuerySql(path,
                  "SELECT typeof(NAME), hex(NAME), typeof(CODE), hex(CODE), quote(A), quote(B),"
                  " quote(INV_F) FROM ELLIPSOIDS WHERE CODE = '" +
                      code + "' ORDER BY rowid");
}

class Restore : public ::testing::Test {
 protected:
  // The sample and one copy of it.
  void SetUp() override {
    CreateSampleDatabase(home.Database());
    ASSERT_EQ(RunCommand({kBackup, home.Database()}).exitCode, 0);
    ASSERT_EQ(home.CopyNames().size(), 1u);
    copy = home.CopyDirectory() + "/" + home.CopyNames()[0];
  }

  CommandResult RestoreCode(const std::string& from, const std::string& code,
                            bool replace = false) {
    std::vector<std::string> argv = {kRestore, "--from", from, "--code", code};
    if (replace) argv.push_back("--replace");
    return RunCommand(argv);
  }

  UserHome home;
  std::string copy;
};

}  // namespace

TEST_F(Restore, ListsTheCopiesOldestFirstWithTheirTimeAndRows) {
  ExecSql(home.Database(), "DELETE FROM ELLIPSOIDS WHERE CODE IN ('7030', '7019')");
  ASSERT_EQ(RunCommand({kBackup, home.Database()}).exitCode, 0);
  const auto names = home.CopyNames();
  ASSERT_EQ(names.size(), 2u);

  const CommandResult list = RunCommand({kRestore, "--list"});
  EXPECT_EQ(list.exitCode, 0);
  EXPECT_EQ(list.errors, "");
  const std::string time = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} UTC)";
  const std::regex expected(time + "  49 rows  " + home.CopyDirectory() + "/" + names[0] + "\n" +
                            time + "  47 rows  " + home.CopyDirectory() + "/" + names[1] + "\n");
  EXPECT_TRUE(std::regex_match(list.output, expected)) << list.output;

  // Without copies the list is empty.
  std::filesystem::remove_all(home.CopyDirectory());
  EXPECT_EQ(RunCommand({kRestore, "--list"}).output, "");
}

TEST_F(Restore, PutsADeletedCodeBackByteForByte) {
  const auto original = StoredRows(home.Database(), "7030");
  ASSERT_EQ(original.size(), 1u);
  ExecSql(home.Database(), "DELETE FROM ELLIPSOIDS WHERE CODE = '7030'");

  // The copy's full path, and its name alone as the list shows it.
  for (const std::string& from : {copy, home.CopyNames()[0]}) {
    SCOPED_TRACE(from);
    ExecSql(home.Database(), "DELETE FROM ELLIPSOIDS WHERE CODE = '7030'");
    const CommandResult result = RestoreCode(from, "7030");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, "Restored 1 row(s) with the code 7030 from " + copy + "\n");
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(StoredRows(home.Database(), "7030"), original);
    EXPECT_EQ(IntegrityCheck(home.Database()), "ok");
    EXPECT_EQ(QueryValue(home.Database(), "SELECT COUNT(*) FROM ELLIPSOIDS"), "49");
  }
  // The next command a maintainer runs finds nothing wrong.
  const CommandResult check = RunCommand({kCheck});
  EXPECT_EQ(check.exitCode, 0) << check.output << check.errors;
}

TEST_F(Restore, ACodeThatExistsIsReplacedOnlyWhenAsked) {
  const auto original = StoredRows(home.Database(), "7030");
  ExecSql(home.Database(),
          "UPDATE ELLIPSOIDS SET NAME = 'WGS 1984', A = 6378138 WHERE CODE = '7030'");
  const std::string edited = FileBytes(home.Database());

  const CommandResult refused = RestoreCode(copy, "7030");
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.output, "");
  EXPECT_EQ(refused.errors, "ellipsoid-editor-restore: " + home.Database() +
                                " has 1 row(s) with the code 7030 already; --replace puts the "
                                "copy's rows in their place\n");
  EXPECT_TRUE(FileBytes(home.Database()) == edited) << "a refused restore wrote";

  const CommandResult replaced = RestoreCode(copy, "7030", true);
  EXPECT_EQ(replaced.exitCode, 0) << replaced.errors;
  EXPECT_EQ(replaced.output,
            "Restored 1 row(s) with the code 7030 from " + copy + ", in place of 1\n");
  EXPECT_EQ(StoredRows(home.Database(), "7030"), original);
  EXPECT_EQ(QueryValue(home.Database(), "SELECT COUNT(*) FROM ELLIPSOIDS"), "49");
}

TEST_F(Restore, RefusesOrFailsWithoutWriting) {
  ExecSql(home.Database(), "DELETE FROM ELLIPSOIDS WHERE CODE = '7030'");
  const std::string before = FileBytes(home.Database());
  struct Case {
    std::string name;
    std::vector<std::string> arguments;
    int exitCode;
    std::string errors;
  };
  const std::vector<Case> cases = {
      {"a code the copy lacks",
       {"--from", copy, "--code", "9999"},
       1,
       "ellipsoid-editor-restore: " + copy + " has no row with the code 9999\n"},
      {"a code differing in case or blanks",
       {"--from", copy, "--code", " 7030"},
       1,
       "ellipsoid-editor-restore: " + copy + " has no row with the code  7030\n"},
      {"no such copy",
       {"--from", home.File("nothing.s3db"), "--code", "7030"},
       2,
       "ellipsoid-editor-restore: " + home.File("nothing.s3db") + ": no such copy\n"},
      {"a copy that is no database",
       {"--from", home.Database() + "-not", "--code", "7030"},
       2,
       "ellipsoid-editor-restore: " + home.Database() + "-not: file is not a database\n"},
      {"no code",
       {"--from", copy},
       2,
       "ellipsoid-editor-restore: expects --list, or --from COPY --code CODE [--replace]\n"
       "Usage: ellipsoid-editor-restore --list\n"},
      {"an unknown option",
       {"--from", copy, "--code", "7030", "--force"},
       2,
       "ellipsoid-editor-restore: expects --list, or --from COPY --code CODE [--replace]\n"
       "Usage: ellipsoid-editor-restore --list\n"},
  };
  std::ofstream(home.Database() + "-not") << std::string(1000, 'x');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> argv = {kRestore};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    const CommandResult result = RunCommand(argv);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.errors, c.errors);
    EXPECT_TRUE(FileBytes(home.Database()) == before) << "written";
  }

  // No database at the configured path: nothing is created there.
  std::filesystem::remove(home.Database());
  const CommandResult missing = RestoreCode(copy, "7030");
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_EQ(missing.errors,
            "ellipsoid-editor-restore: " + home.Database() + ": no such database file\n");
  EXPECT_FALSE(std::filesystem::exists(home.Database()));
}

TEST_F(Restore, WhileTheEditorHoldsTheFileItReportsTheLockAndWritesNothing) {
  ExecSql(home.Database(), "DELETE FROM ELLIPSOIDS WHERE CODE = '7030'");
  const std::string before = FileBytes(home.Database());
  {
    RunningProgram editor({ELLIPSOID_BINARY_DIR "/ellipsoid-editor"});
    ASSERT_TRUE(editor.WaitUntilOpen(home.Database(), 20));
    ASSERT_TRUE(WaitUntilAnotherConnectionReads(home.Database(), 20));

    const CommandResult locked = RestoreCode(copy, "7030");
    EXPECT_EQ(locked.exitCode, 3);
    EXPECT_EQ(locked.output, "");
    EXPECT_EQ(locked.errors,
              "ellipsoid-editor-restore: " + home.Database() + ": database is locked\n");
    EXPECT_TRUE(FileBytes(home.Database()) == before) << "written under the editor's read";
    EXPECT_FALSE(std::filesystem::exists(home.Database() + "-journal")) << "a journal left behind";
  }
  // The window closed: the same command goes through.
  const CommandResult restored = RestoreCode(copy, "7030");
  EXPECT_EQ(restored.exitCode, 0) << restored.errors;
  EXPECT_EQ(QueryValue(home.Database(), "SELECT NAME FROM ELLIPSOIDS WHERE CODE = '7030'"),
            "WGS 84");
}

TEST(RestoreProgram, AnswersHelpAndVersion) {
  const CommandResult help = RunCommand({kRestore, "--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(help.output.starts_with("Usage: ellipsoid-editor-restore --list\n"));
  EXPECT_EQ(help.errors, "");
  const CommandResult version = RunCommand({kRestore, "--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.output, "ellipsoid-editor-restore " ELLIPSOID_VERSION "\n");
}
