// ellipsoid-editor-restore through its command line on real files in a
// temporary home: the list of copies and their times, a deleted code put back
// byte for byte, a code that exists with and without --replace, a trigger
// refusing the insert, a copy with other columns, --dry-run, --database, a
// brief lock waited for, the editor holding the file, and a WAL file written
// while the editor is open. After each, the file and what the user was told.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include <sys/inotify.h>

#include "support/database_file.h"
#include "support/other_program.h"
#include "support/program.h"
#include "support/user_home.h"
#include "support/writer_at_moments.h"

namespace {

// Adjacent string literals are joined here, so ELLIPSOID_BINARY_DIR must expand to a quoted
// literal. The programs run straight from the build directory, without an install step. kBackup
// makes the copies that kRestore reads, and kCheck gives a second opinion on a restored file.
const std::string kRestore = ELLIPSOID_BINARY_DIR "/ellipsoid-editor-restore";
const std::string kBackup = ELLIPSOID_BINARY_DIR "/ellipsoid-editor-backup";
const std::string kCheck = ELLIPSOID_BINARY_DIR "/ellipsoid-editor-check";

// Every value of the rows with `code`, with the type SQLite stores it in.
std::vector<SqlRow> StoredRows(const std::string& path, const std::string& code) {
  // typeof() tells the text '7030' from the number 7030, and hex() shows the stored bytes of the
  // two text columns, which a plain SELECT could present alike. ORDER BY rowid makes two results
  // comparable as whole vectors. The code is pasted into the SQL, so it must not contain a quote
  // mark.
  return QuerySql(path,
                  "SELECT typeof(NAME), hex(NAME), typeof(CODE), hex(CODE), quote(A), quote(B),"
                  " quote(INV_F) FROM ELLIPSOIDS WHERE CODE = '" +
                      code + "' ORDER BY rowid");
}

// Counts newline characters, so a last line without one is left out: "a\nb" gives 1. An exact
// count therefore also requires the output to end its lines properly.
std::size_t Lines(const std::string& text) {
  return std::size_t(std::count(text.begin(), text.end(), '\n'));
}

// Each test starts from a sample of 49 rows and one copy taken before anything was edited. The
// tests then damage or change the database and use that copy as the record of the original values.
class Restore : public ::testing::Test {
 protected:
  // The sample and one copy of it.
  void SetUp() override {
    // The sample has to exist before the backup program runs on it. The assertion on the number of
    // copies guards the index 0 used below it.
    CreateSampleDatabase(home.Database());
    ASSERT_EQ(RunCommand({kBackup, home.Database()}).exitCode, 0);
    ASSERT_EQ(home.CopyNames().size(), 1u);
    // CopyNames() gives bare file names, so the directory is put in front. This path keeps naming
    // the first copy even after restores have added newer ones.
    copy = home.CopyDirectory() + "/" + home.CopyNames()[0];
  }

  // No --database is passed, so the restore works on the user's configured database. Tests that
  // need another file or a preview build their own argument list.
  CommandResult RestoreCode(const std::string& from, const std::string& code,
                            bool replace = false) {
    std::vector<std::string> argv = {kRestore, "--from", from, "--code", code};
    if (replace) argv.push_back("--replace");
    return RunCommand(argv);
  }

  // The copy taken last: the names sort by the time they carry.
  std::string NewestCopy() const { return home.CopyDirectory() + "/" + home.CopyNames().back(); }
  // What a restore that wrote says, its safety copy the newest one.
  std::string RestoredText(const std::string& from, const std::string& code,
                           const std::string& inPlaceOf = "") const {
    // Call this only after the restore has run: NewestCopy() looks at the directory at the time of
    // the call, and the newest file must be the restore's own safety copy. The text says "1 row",
    // so it fits only codes that occur once in the copy.
    return "Restored 1 row with the code " + code + " from " + from + inPlaceOf +
           "; the safety copy of the file as it was is " + NewestCopy() + "\n";
  }

  // GoogleTest builds a new fixture object for every test, so the home directory and the path
  // below are not shared between tests.
  UserHome home;
  std::string copy;
};

}  // namespace

TEST_F(Restore, ListsTheCopiesOldestFirstWithTheirTimeAndRows) {
  // Removing two of the 49 rows gives the second copy 47, so the list must count the rows of each
  // copy and cannot pass by repeating one number.
  ExecSql(home.Database(), "DELETE FROM ELLIPSOIDS WHERE CODE IN ('7030', '7019')");
  ASSERT_EQ(RunCommand({kBackup, home.Database()}).exitCode, 0);
  const auto names = home.CopyNames();
  ASSERT_EQ(names.size(), 2u);

  const CommandResult list = RunCommand({kRestore, "--list"});
  EXPECT_EQ(list.exitCode, 0);
  EXPECT_EQ(list.errors, "");
  // Each line's time is the one in the copy's name:
  // datums-2026-12-15T140541.123Z-1a2b3c4d.s3db -> 2026-12-15 14:05:41.123 UTC.
  const auto time = [](const std::string& name) {
    // The 22 characters are 2026-12-15T140541.123Z. Positions 0 to 9 are the date, 11 and 13 start
    // the hour and minute, and the six characters from 15 are 41.123. The T at 10 and the Z at 21
    // are skipped.
    const std::string t = name.substr(std::string("datums-").size(), 22);
    return t.substr(0, 10) + " " + t.substr(11, 2) + ":" + t.substr(13, 2) + ":" + t.substr(15, 6) +
           " UTC";
  };
  // Comparing the whole output in one string checks the order, the spacing and that there are no
  // further lines.
  EXPECT_EQ(list.output, time(names[0]) + "  49 rows  " + home.CopyDirectory() + "/" + names[0] +
                             "\n" + time(names[1]) + "  47 rows  " + home.CopyDirectory() + "/" +
                             names[1] + "\n");
  // The expected times were cut out of the names by position. This check proves that the cuts fell
  // on digits, so that a changed name format is noticed here.
  EXPECT_TRUE(
      std::regex_match(time(names[0]), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} UTC)")))
      << names[0];
  // Comparing as text is comparing by time, because the fields have fixed widths and run from the
  // year down to the millisecond. The two copies must differ by at least one millisecond.
  EXPECT_LT(time(names[0]), time(names[1]));

  // Without copies the list is empty, and stderr says so.
  std::filesystem::remove_all(home.CopyDirectory());
  const CommandResult none = RunCommand({kRestore, "--list"});
  EXPECT_EQ(none.exitCode, 0);
  EXPECT_EQ(none.output, "");
  EXPECT_EQ(none.errors, "ellipsoid-editor-restore: no safety copies of " + home.Database() +
                             " in " + home.CopyDirectory() + "\n");
}

TEST_F(Restore, PutsADeletedCodeBackByteForByte) {
  // Taken before the row is deleted, as the reference for both passes of the loop.
  const auto original = StoredRows(home.Database(), "7030");
  ASSERT_EQ(original.size(), 1u);
  ExecSql(home.Database(), "DELETE FROM ELLIPSOIDS WHERE CODE = '7030'");

  // The copy's full path, and its name alone as the list shows it.
  for (const std::string& from : {copy, home.CopyNames()[0]}) {
    SCOPED_TRACE(from);
    // The second pass needs this delete because the first has put the row back. Without it the
    // restore would find the code present.
    ExecSql(home.Database(), "DELETE FROM ELLIPSOIDS WHERE CODE = '7030'");
    const CommandResult result = RestoreCode(from, "7030");
    EXPECT_EQ(result.exitCode, 0);
    // The expected text uses the full path in both passes, so a copy given by its bare name must
    // be reported with the directory it was found in.
    EXPECT_EQ(result.output, RestoredText(copy, "7030"));
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(StoredRows(home.Database(), "7030"), original);
    EXPECT_EQ(IntegrityCheck(home.Database()), "ok");
    // Back at 49 means that exactly the missing row was added, with no duplicate and no other row
    // lost.
    EXPECT_EQ(QueryValue(home.Database(), "SELECT COUNT(*) FROM ELLIPSOIDS"), "49");
  }
  // The next command a maintainer runs finds nothing wrong.
  const CommandResult check = RunCommand({kCheck, "--epsg"});
  EXPECT_EQ(check.exitCode, 0) << check.output << check.errors;
}

TEST_F(Restore, ACodeThatExistsIsReplacedOnlyWhenAsked) {
  const auto original = StoredRows(home.Database(), "7030");
  ExecSql(home.Database(),
          "UPDATE ELLIPSOIDS SET NAME = 'WGS 1984', A = 6378138 WHERE CODE = '7030'");
  // The bytes are kept after the edit, so the refusal is measured against the edited file and not
  // the sample.
  const std::string edited = FileBytes(home.Database());

  const CommandResult refused = RestoreCode(copy, "7030");
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.output, "");
  EXPECT_EQ(refused.errors, "ellipsoid-editor-restore: " + home.Database() +
                                " has 1 row with the code 7030 already; --replace puts the "
                                "copy's rows in their place\n");
  // Comparing bytes is stricter than comparing rows, since it also notices a rewrite that leaves
  // the rows equal. Wrapping the comparison in EXPECT_TRUE keeps a failure from printing two whole
  // binary files.
  EXPECT_TRUE(FileBytes(home.Database()) == edited) << "a refused restore wrote";

  const CommandResult replaced = RestoreCode(copy, "7030", true);
  EXPECT_EQ(replaced.exitCode, 0) << replaced.errors;
  // The third argument lands between the copy's path and the semicolon, which is why it starts
  // with its own comma.
  EXPECT_EQ(replaced.output, RestoredText(copy, "7030", ", in place of 1 row"));
  EXPECT_EQ(StoredRows(home.Database(), "7030"), original);
  EXPECT_EQ(QueryValue(home.Database(), "SELECT COUNT(*) FROM ELLIPSOIDS"), "49");
}

// Exit code 1 means that the copy was read but cannot supply the rows as asked. Exit code 2 means
// that the copy is missing, is no database, or that the command line is wrong. In each case stdout
// stays empty and the database keeps its bytes.
TEST_F(Restore, RefusesOrFailsWithoutWriting) {
  ExecSql(home.Database(), "DELETE FROM ELLIPSOIDS WHERE CODE = '7030'");
  const std::string before = FileBytes(home.Database());
  struct Case {
    std::string name;
    std::vector<std::string> arguments;
    int exitCode;
    std::string errors;
  };
  // This is compared for equality, so it is everything a wrong command line prints on stderr,
  // including just the first line of the usage.
  const std::string kUsage =
      "ellipsoid-editor-restore: expects [--database FILE] --list, or [--database FILE] --from "
      "COPY --code CODE [--replace] [--dry-run], or [--database FILE] --history CODE\n"
      "Usage: ellipsoid-editor-restore [--database FILE] --list\n";
  // Codes are matched exactly, without trimming. For " 7030" the expected message therefore has
  // two blanks before the number, one from the sentence and one from the code itself. The cases
  // hold only paths, so the files they name can be made after the table, as long as that is before
  // the loop.
  const std::vector<Case> cases = {
      {"a code the copy lacks",
       {"--from", copy, "--code", "9999"},
       1,
       "ellipsoid-editor-restore: " + copy + " has no row with the code 9999\n"},
      {"a code differing in case or blanks",
       {"--from", copy, "--code", " 7030"},
       1,
       "ellipsoid-editor-restore: " + copy + " has no row with the code  7030\n"},
      {"a copy whose table lacks a column",
       {"--from", home.File("no-inv-f.s3db"), "--code", "7030"},
       1,
       "ellipsoid-editor-restore: not restored: the copy's table lacks the column INV_F that "
       "the database has, so its rows cannot be put back whole (" +
           home.File("no-inv-f.s3db") + ")\n"},
      {"a copy whose table lacks a column, previewed",
       {"--from", home.File("no-inv-f.s3db"), "--code", "7030", "--dry-run"},
       1,
       "ellipsoid-editor-restore: not restored: the copy's table lacks the column INV_F that "
       "the database has, so its rows cannot be put back whole (" +
           home.File("no-inv-f.s3db") + ")\n"},
      {"a copy whose table has one column more",
       {"--from", home.File("one-more.s3db"), "--code", "7030"},
       1,
       "ellipsoid-editor-restore: not restored: the copy's table has the column NOTE that the "
       "database lacks, so its rows cannot be put back whole (" +
           home.File("one-more.s3db") + ")\n"},
      {"no such copy",
       {"--from", home.File("nothing.s3db"), "--code", "7030"},
       2,
       "ellipsoid-editor-restore: " + home.File("nothing.s3db") + ": no such copy\n"},
      {"a copy that is no database",
       {"--from", home.Database() + "-not", "--code", "7030"},
       2,
       "ellipsoid-editor-restore: " + home.Database() + "-not: file is not a database\n"},
      {"no code", {"--from", copy}, 2, kUsage},
      {"a list and a restore at once", {"--list", "--from", copy, "--code", "7030"}, 2, kUsage},
      {"an unknown option", {"--from", copy, "--code", "7030", "--force"}, 2, kUsage},
  };
  // A thousand x's do not begin with the header of an SQLite file, which is what leads to "file is
  // not a database".
  std::ofstream(home.Database() + "-not") << std::string(1000, 'x');
  // The table does hold a row 7030, so the refusal can only come from the missing column and not
  // from a missing code.
  ExecSql(home.File("no-inv-f.s3db"),
          "CREATE TABLE ELLIPSOIDS (NAME VARCHAR(50), CODE VARCHAR(8), A DOUBLE, B DOUBLE);"
          "INSERT INTO ELLIPSOIDS VALUES ('WGS 84', '7030', 6378137, 6356752.3142451793)");
  // A surplus column counts as much as a missing one: the database has no place for the value
  // 'mine', and putting the row back without it would lose data silently.
  ExecSql(home.File("one-more.s3db"),
          "CREATE TABLE ELLIPSOIDS (NAME VARCHAR(50), CODE VARCHAR(8), A DOUBLE, B DOUBLE, "
          "INV_F DOUBLE, NOTE TEXT);"
          "INSERT INTO ELLIPSOIDS VALUES ('WGS 84', '7030', 6378137, 6356752.3142451793, "
          "298.257223563, 'mine')");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> argv = {kRestore};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    const CommandResult result = RunCommand(argv);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.errors, c.errors);
    // Checked after every case, so that a write is reported under the case that made it.
    EXPECT_TRUE(FileBytes(home.Database()) == before) << "written";
  }

  // No database at the configured path: nothing is created there.
  std::filesystem::remove(home.Database());
  // This part comes last because the database is gone from here on. SQLite creates a missing file
  // when it is opened in its default mode, so the absence of the file afterwards is checked as
  // well as the message.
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
    // The editor lives as long as this block. Leaving it ends the program and with it the lock,
    // which the second restore below depends on.
    RunningProgram editor({ELLIPSOID_BINARY_DIR "/ellipsoid-editor"});
    // Having the file open is not yet holding a lock on it. The second wait makes sure the editor
    // is reading before the restore is tried, otherwise the restore could slip in first.
    ASSERT_TRUE(editor.WaitUntilOpen(home.Database(), 20));
    ASSERT_TRUE(WaitUntilAnotherConnectionReads(home.Database(), 20));

    const CommandResult locked = RestoreCode(copy, "7030");
    // A lock has an exit code of its own, so a script can tell "try again later" from a refusal
    // (1) or an error (2).
    EXPECT_EQ(locked.exitCode, 3);
    EXPECT_EQ(locked.output, "");
    EXPECT_EQ(locked.errors, "ellipsoid-editor-restore: " + home.Database() +
                                 " is locked by another program: close the editor window on "
                                 "that file and try again; nothing was written\n");
    EXPECT_TRUE(FileBytes(home.Database()) == before) << "written under the editor's read";
    // SQLite writes a -journal file for a transaction in this mode. One left behind could be taken
    // for an interrupted write by the next program that opens the database.
    EXPECT_FALSE(std::filesystem::exists(home.Database() + "-journal")) << "a journal left behind";
  }
  // The window closed: the same command goes through.
  const CommandResult restored = RestoreCode(copy, "7030");
  EXPECT_EQ(restored.exitCode, 0) << restored.errors;
  EXPECT_EQ(QueryValue(home.Database(), "SELECT NAME FROM ELLIPSOIDS WHERE CODE = '7030'"),
            "WGS 84");
}

// The delete that --replace makes and the insert are one transaction: a
// trigger that refuses the insert leaves the file as it was.
TEST_F(Restore, ATriggerRefusingTheInsertAfterTheDeleteLeavesTheFileUnchanged) {
  // The trigger fires on the insert, when --replace has already deleted the old row. RAISE(ABORT)
  // undoes only the failing statement, not the earlier delete, so the old row survives only if the
  // whole transaction is rolled back.
  ExecSql(home.Database(),
          "UPDATE ELLIPSOIDS SET NAME = 'WGS 1984' WHERE CODE = '7030';"
          "CREATE TRIGGER refuse BEFORE INSERT ON ELLIPSOIDS WHEN NEW.CODE = '7030'"
          " BEGIN SELECT RAISE(ABORT, 'no new 7030'); END;");
  const std::string before = FileBytes(home.Database());

  const CommandResult refused = RestoreCode(copy, "7030", true);
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_EQ(refused.output, "");
  // The text after the path is the trigger's own message, passed on so that the user can see what
  // refused the row.
  EXPECT_EQ(refused.errors, "ellipsoid-editor-restore: " + home.Database() + ": no new 7030\n");
  EXPECT_TRUE(FileBytes(home.Database()) == before) << "the delete was kept";
  EXPECT_EQ(QueryValue(home.Database(), "SELECT NAME FROM ELLIPSOIDS WHERE CODE = '7030'"),
            "WGS 1984");
  EXPECT_FALSE(std::filesystem::exists(home.Database() + "-journal"));

  // The trigger gone, the same command goes through.
  ExecSql(home.Database(), "DROP TRIGGER refuse");
  const CommandResult restored = RestoreCode(copy, "7030", true);
  EXPECT_EQ(restored.exitCode, 0) << restored.errors;
  EXPECT_EQ(QueryValue(home.Database(), "SELECT NAME FROM ELLIPSOIDS WHERE CODE = '7030'"),
            "WGS 84");
}

TEST_F(Restore, DryRunShowsBothSidesAndWritesNothing) {
  // Two edits set up two kinds of preview: 7030 differs from the copy in NAME and A, and 7019 is
  // missing from the database altogether.
  ExecSql(home.Database(),
          "UPDATE ELLIPSOIDS SET NAME = 'WGS 1984', A = 6378138 WHERE CODE = '7030';"
          "DELETE FROM ELLIPSOIDS WHERE CODE = '7019'");
  const std::string before = FileBytes(home.Database());
  // Only --replace varies between the cases; --dry-run is in every command, so nothing this test
  // runs may write.
  const auto run = [&](const std::string& code, bool replace) {
    std::vector<std::string> argv = {kRestore, "--from", copy, "--code", code, "--dry-run"};
    if (replace) argv.push_back("--replace");
    return RunCommand(argv);
  };
  struct Case {
    std::string name;
    std::string code;
    bool replace;
    int exitCode;
    std::string output, errors;
  };
  // A star marks a column in which the two sides differ: NAME and A for the edited 7030, but not B
  // or INV_F. For the deleted 7019 the database side is "-" and all five columns are starred. The
  // integer 6378138 appears as 6378138.0 because the column holds it as a real number. The third
  // case shows that a preview without --replace is refused just as the restore would be.
  const std::vector<Case> cases = {
      {"in place of a row", "7030", true, 0,
       "Would restore 1 row with the code 7030 from " + copy + " into " + home.Database() +
           ", in place of 1 row:\n"
           "         in the database    from the copy\n"
           "* NAME   'WGS 1984'         'WGS 84'\n"
           "  CODE   '7030'             '7030'\n"
           "* A      6378138.0          6378137.0\n"
           "  B      6356752.314245179  6356752.314245179\n"
           "  INV_F  298.257223563      298.257223563\n"
           "Nothing was written (--dry-run).\n",
       ""},
      {"a deleted code", "7019", false, 0,
       "Would restore 1 row with the code 7019 from " + copy + " into " + home.Database() +
           ", which has no row with that code:\n"
           "         in the database  from the copy\n"
           "* NAME   -                'GRS 1980'\n"
           "* CODE   -                '7019'\n"
           "* A      -                6378137.0\n"
           "* B      -                6356752.314140356\n"
           "* INV_F  -                298.257222101\n"
           "Nothing was written (--dry-run).\n",
       ""},
      {"refused as the restore would be", "7030", false, 1, "",
       "ellipsoid-editor-restore: " + home.Database() +
           " has 1 row with the code 7030 already; --replace puts the copy's rows in their "
           "place\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CommandResult result = run(c.code, c.replace);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.output, c.output);
    EXPECT_EQ(result.errors, c.errors);
    EXPECT_TRUE(FileBytes(home.Database()) == before) << "a dry run wrote";
  }
  // Under the open editor a preview still reads the file.
  RunningProgram editor({ELLIPSOID_BINARY_DIR "/ellipsoid-editor"});
  ASSERT_TRUE(editor.WaitUntilOpen(home.Database(), 20));
  ASSERT_TRUE(WaitUntilAnotherConnectionReads(home.Database(), 20));
  // The first case's text can be reused because no dry run has changed the file since.
  EXPECT_EQ(run("7030", true).output, cases[0].output);
}

TEST_F(Restore, DatabaseNamesAnotherFileAndItsCopies) {
  const std::string other = home.File("projects/north/datums.s3db");
  std::filesystem::create_directories(home.File("projects/north"));
  CreateSampleDatabase(other);
  // The new name marks the rows of this file: a restored 'North' can have come only from its own
  // copy, while the sample's row says 'WGS 84'.
  ExecSql(other, "UPDATE ELLIPSOIDS SET NAME = 'North' WHERE CODE = '7030'");
  ASSERT_EQ(RunCommand({kBackup, other}).exitCode, 0);
  const auto names = home.CopyNames();
  ASSERT_EQ(names.size(), 2u);
  // The copies of both databases lie in one directory. The one that is not the fixture's is picked
  // by comparing paths, so the choice does not depend on how the two names sort.
  const std::string otherCopy =
      home.CopyDirectory() + "/" +
      (home.CopyDirectory() + "/" + names[0] == copy ? names[1] : names[0]);

  const CommandResult list = RunCommand({kRestore, "--database", other, "--list"});
  EXPECT_EQ(list.exitCode, 0);
  // The time at the start of the line is not compared here. Together with the count of one line,
  // this shows that the configured database's copy is left out of the list.
  EXPECT_TRUE(list.output.ends_with("  49 rows  " + otherCopy + "\n")) << list.output;
  EXPECT_EQ(Lines(list.output), 1u);

  ExecSql(other, "DELETE FROM ELLIPSOIDS WHERE CODE = '7030'");
  // Taken just before the restore, to show that --database turns the write away from the
  // configured file and does not add a second target.
  const std::string configured = FileBytes(home.Database());
  const CommandResult restored =
      RunCommand({kRestore, "--database", other, "--from", otherCopy, "--code", "7030"});
  EXPECT_EQ(restored.exitCode, 0) << restored.errors;
  EXPECT_EQ(QueryValue(other, "SELECT NAME FROM ELLIPSOIDS WHERE CODE = '7030'"), "North");
  EXPECT_TRUE(FileBytes(home.Database()) == configured) << "the configured database was written";
}

// Another program's write that ends within two seconds is waited for.
TEST_F(Restore, WaitsForABriefLock) {
  // A reader holds up only the commit, while an exclusive lock already blocks the first read. The
  // restore therefore has to be able to wait at both points.
  for (const auto kind : {OtherProgramLock::kRead, OtherProgramLock::kExclusive}) {
    SCOPED_TRACE(kind == OtherProgramLock::kRead ? "a read" : "a write");
    // Runs before the lock is taken, which would block it, and again in the second pass because
    // the first has restored the row.
    ExecSql(home.Database(), "DELETE FROM ELLIPSOIDS WHERE CODE = '7030'");
    OtherProgramLock lock(home.Database(), kind);
    // The release has to be arranged before the restore starts, since RunCommand returns only when
    // the program has ended. 600 ms is well inside the two seconds the restore waits.
    lock.ReleaseAfter(std::chrono::milliseconds(600));
    const CommandResult restored = RestoreCode(copy, "7030");
    EXPECT_TRUE(lock.Releasing());
    EXPECT_EQ(restored.exitCode, 0) << restored.errors;
    EXPECT_EQ(QueryValue(home.Database(), "SELECT NAME FROM ELLIPSOIDS WHERE CODE = '7030'"),
              "WGS 84");
  }
}

// While another program writes, the read-only runs wait two seconds and say
// a write is under way: the dry run and the list read nothing; the history
// keeps the copies' lines and calls the file now unreadable. Nothing is
// written, and once the write ends the same commands answer.
TEST_F(Restore, ReadOnlyRunsUnderAWriteSayItAndExitWith3) {
  ExecSql(home.Database(), "DELETE FROM ELLIPSOIDS WHERE CODE = '7030'");
  const std::string before = FileBytes(home.Database());
  const std::string message = "ellipsoid-editor-restore: " + home.Database() +
                              " is locked by another program writing to it (the editor or any "
                              "other); nothing was read and nothing written: try again when "
                              "that program is done\n";
  // The argument lists are kept so that exactly the same commands can be run again once the lock
  // is gone.
  const std::vector<std::string> dryRun = {kRestore, "--from", copy, "--code", "7030", "--dry-run"};
  const std::vector<std::string> history = {kRestore, "--history", "7030"};
  {
    // No release is scheduled, so the lock outlasts the two seconds each command waits and ends
    // only with this block.
    OtherProgramLock writer(home.Database(), OtherProgramLock::kExclusive);
    const CommandResult dry = RunCommand(dryRun);
    EXPECT_EQ(dry.exitCode, 3);
    EXPECT_EQ(dry.output, "");
    EXPECT_EQ(dry.errors, message);
    const CommandResult past = RunCommand(history);
    EXPECT_EQ(past.exitCode, 3);
    // The copies are files of their own, which the lock on the database does not touch, so their
    // lines are still printed although the command exits with 3.
    EXPECT_NE(past.output.find("NAME 'WGS 84'"), std::string::npos) << past.output;
    EXPECT_NE(past.output.find("\nnow                          unreadable (database is locked)"),
              std::string::npos)
        << past.output;
    EXPECT_EQ(past.errors, message);
    EXPECT_FALSE(writer.Releasing());
  }
  EXPECT_TRUE(FileBytes(home.Database()) == before);
  EXPECT_EQ(RunCommand(dryRun).exitCode, 0);
  const CommandResult past = RunCommand(history);
  EXPECT_EQ(past.exitCode, 0) << past.errors;
  // The star is there because the only copy still has the row while the file no longer does.
  EXPECT_TRUE(past.output.ends_with("*absent\n")) << past.output;
}

// One rule in both journal modes, as for the fix: the open editor holds the
// file, so a restore waits, exits 3 and writes nothing (no copy either),
// while a dry run and the history still read. The window closed, the same
// command goes through.
TEST_F(Restore, BesideTheOpenEditorItWritesNothingInEitherJournalMode) {
  for (const std::string mode : {"delete", "wal"}) {
    SCOPED_TRACE(mode);
    // The delete is repeated in the second pass because the first ends with the row restored.
    ExecSql(home.Database(),
            "PRAGMA journal_mode=" + mode + "; DELETE FROM ELLIPSOIDS WHERE CODE = '7030'");
    ASSERT_EQ(QueryValue(home.Database(), "PRAGMA journal_mode"), mode);
    const auto copies = home.CopyNames();
    {
      RunningProgram editor({ELLIPSOID_BINARY_DIR "/ellipsoid-editor"});
      // The sign that the editor is reading depends on the mode: in WAL mode it has the -wal file
      // open, and with a rollback journal its read of the database itself can be seen.
      if (mode == "wal")
        ASSERT_TRUE(editor.WaitUntilOpen(home.Database() + "-wal", 20));
      else
        ASSERT_TRUE(WaitUntilAnotherConnectionReads(home.Database(), 20));
      const CommandResult locked = RestoreCode(copy, "7030");
      EXPECT_EQ(locked.exitCode, 3);
      EXPECT_EQ(locked.output, "");
      EXPECT_NE(locked.errors.find(home.Database() + " is locked by another program"),
                std::string::npos)
          << locked.errors;
      // Asked through SQLite and not by comparing bytes, because in WAL mode a committed row may
      // still be in the -wal file while the main file is unchanged.
      EXPECT_EQ(QueryValue(home.Database(), "SELECT COUNT(*) FROM ELLIPSOIDS WHERE CODE = '7030'"),
                "0");
      EXPECT_EQ(home.CopyNames(), copies) << "a copy taken for a restore that was not made";
      const CommandResult dry =
          RunCommand({kRestore, "--from", copy, "--code", "7030", "--dry-run"});
      EXPECT_EQ(dry.exitCode, 0) << dry.errors;
      EXPECT_TRUE(dry.output.starts_with("Would restore 1 row with the code 7030")) << dry.output;
      const CommandResult history = RunCommand({kRestore, "--history", "7030"});
      EXPECT_EQ(history.exitCode, 0) << history.errors;
      // The star is left out on purpose. In the first pass the last copy has the row, so the line
      // ends in "*absent". The restore of that pass then saves a copy without the row, so in the
      // second pass nothing has changed since the line before and it reads "absent".
      EXPECT_TRUE(history.output.ends_with("absent\n")) << history.output;
      // If the editor had ended early, the checks above would have run on an unlocked file and
      // proved nothing.
      EXPECT_TRUE(editor.WaitUntilOpen(home.Database(), 1)) << "the editor was not open throughout";
    }
    const CommandResult restored = RestoreCode(copy, "7030");
    EXPECT_EQ(restored.exitCode, 0) << restored.errors;
    EXPECT_EQ(restored.output, RestoredText(copy, "7030"));
    EXPECT_EQ(QueryValue(home.Database(), "SELECT NAME FROM ELLIPSOIDS WHERE CODE = '7030'"),
              "WGS 84");
    // A restore must leave the journal mode as it found it, since the mode is a setting of the
    // user's file.
    EXPECT_EQ(QueryValue(home.Database(), "PRAGMA journal_mode"), mode);
  }
}

// A mistaken restore can be undone: the copy it takes first holds the rows
// changed since the last launch. Without a copy nothing is written.
TEST_F(Restore, KeepsWhatItReplacesInASafetyCopyFirst) {
  ExecSql(home.Database(), "UPDATE ELLIPSOIDS SET NAME = 'Mine', A = 6378138 WHERE CODE = '7030'");
  const auto changed = StoredRows(home.Database(), "7030");
  // The copies are moved away and a plain file takes the directory's place, so the restore cannot
  // create a safety copy there. The path in `copy` no longer exists from here on, and `moved`
  // replaces it.
  std::filesystem::rename(home.CopyDirectory(), home.File("copies elsewhere"));
  std::ofstream(home.File("state/ellipsoid-editor/backups")) << "not a directory";
  const std::string moved =
      home.File("copies elsewhere/") + std::filesystem::path(copy).filename().string();
  const std::string before = FileBytes(home.Database());
  const CommandResult refused = RestoreCode(moved, "7030", true);
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_EQ(refused.output, "");
  // Only the start is compared, as the rest is the reason the copy failed.
  EXPECT_TRUE(refused.errors.starts_with(
      "ellipsoid-editor-restore: no safety copy taken, nothing written: "))
      << refused.errors;
  EXPECT_TRUE(FileBytes(home.Database()) == before) << "written without a safety copy";

  std::filesystem::remove(home.File("state/ellipsoid-editor/backups"));
  const CommandResult restored = RestoreCode(moved, "7030", true);
  EXPECT_EQ(restored.exitCode, 0) << restored.errors;
  // The older copies are elsewhere, so the single file here is the one this restore took.
  ASSERT_EQ(home.CopyNames().size(), 1u);
  EXPECT_EQ(restored.output, RestoredText(moved, "7030", ", in place of 1 row"));
  // Both directions are checked: the safety copy holds the edited values, and the database now
  // holds those of the copy that was restored.
  EXPECT_EQ(StoredRows(NewestCopy(), "7030"), changed) << "the copy lacks what was replaced";
  EXPECT_EQ(StoredRows(home.Database(), "7030"), StoredRows(moved, "7030"));

  // The same restore again changes nothing, writes nothing and says so.
  const std::string restoredBytes = FileBytes(home.Database());
  // Neither pass may change anything, so both are measured against the same bytes. The real run
  // must not take a safety copy either, which is why the count stays at one.
  for (const bool dryRun : {true, false}) {
    std::vector<std::string> argv = {kRestore, "--from", moved, "--code", "7030", "--replace"};
    if (dryRun) argv.push_back("--dry-run");
    const CommandResult again = RunCommand(argv);
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_EQ(again.output,
              std::string(dryRun ? "Nothing would change: " : "Nothing to restore: ") +
                  home.Database() + " holds the rows with the code 7030 as " + moved +
                  (dryRun ? " does.\nNothing was written (--dry-run).\n"
                          : " does; nothing was written\n"));
    EXPECT_TRUE(FileBytes(home.Database()) == restoredBytes);
    EXPECT_EQ(home.CopyNames().size(), 1u);
  }
}

// A trigger that silently drops the insert, or the delete: the statement is
// named, the restore rolled back and the database left as it was.
TEST_F(Restore, AStatementThatChangesOtherRowsThanMeantRollsBack) {
  struct Case {
    std::string trigger, drop, error;
  };
  // RAISE(IGNORE) skips the row without an error, so the first two cases show only in the number
  // of rows changed: 0 where 1 was meant. In the third the insert does change one row and the
  // trigger alters it afterwards, so only reading the rows back and comparing them with the copy's
  // can reveal it.
  const std::vector<Case> cases = {
      {"CREATE TRIGGER skip BEFORE INSERT ON ELLIPSOIDS BEGIN SELECT RAISE(IGNORE); END;",
       "DROP TRIGGER skip", "the insert of row 1 changed 0 rows, not 1 (a trigger?)"},
      {"CREATE TRIGGER keep BEFORE DELETE ON ELLIPSOIDS BEGIN SELECT RAISE(IGNORE); END;",
       "DROP TRIGGER keep", "the delete changed 0 rows, not 1 (a trigger?)"},
      {"CREATE TRIGGER rename AFTER INSERT ON ELLIPSOIDS BEGIN UPDATE ELLIPSOIDS SET NAME = 'X' "
       "WHERE rowid = NEW.rowid; END;",
       "DROP TRIGGER rename",
       "after the writes the rows with the code are not the copy's (a trigger?)"},
  };
  // Without this edit the row would equal the copy's, and the restore would stop at "Nothing to
  // restore" before reaching any trigger.
  ExecSql(home.Database(), "UPDATE ELLIPSOIDS SET NAME = 'Mine' WHERE CODE = '7030'");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trigger);
    ExecSql(home.Database(), c.trigger);
    // Read after the trigger is in place and before the restore, for each case anew.
    const auto before = QuerySql(home.Database(), "SELECT * FROM ELLIPSOIDS ORDER BY rowid");
    const CommandResult refused = RestoreCode(copy, "7030", true);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.output, "");
    EXPECT_EQ(refused.errors, "ellipsoid-editor-restore: not restored, nothing was written: " +
                                  c.error + " (" + home.Database() + ")\n");
    EXPECT_EQ(QuerySql(home.Database(), "SELECT * FROM ELLIPSOIDS ORDER BY rowid"), before);
    EXPECT_EQ(IntegrityCheck(home.Database()), "ok");
    // Each trigger is removed before the next is created, so that an error belongs to one trigger
    // alone.
    ExecSql(home.Database(), c.drop);
  }
  // All three attempts were rolled back, so the row is still 'Mine' and this last restore has real
  // work to do.
  EXPECT_EQ(RestoreCode(copy, "7030", true).exitCode, 0);
  EXPECT_EQ(QueryValue(home.Database(), "SELECT NAME FROM ELLIPSOIDS WHERE CODE = '7030'"),
            "WGS 84");
}

// "When did 7024's a change, and what was it before?": copy by copy, the
// values and what changed, a code absent for a while and back twice, then
// the file now. Copies of another database are not among them.
TEST_F(Restore, HistoryListsTheValuesOfACodeCopyByCopy) {
  // A failed ASSERT inside a lambda leaves only the lambda and not the test. The count of copies
  // asserted further down stops the test if one is missing.
  const auto backup = [&] { ASSERT_EQ(RunCommand({kBackup, home.Database()}).exitCode, 0); };
  // The fixture's copy has A as 6378245, the next one 6378245.5, and the third lacks the code:
  // three copies with a change from each to the next.
  ExecSql(home.Database(), "UPDATE ELLIPSOIDS SET A = 6378245.5 WHERE CODE = '7024'");
  backup();
  ExecSql(home.Database(), "DELETE FROM ELLIPSOIDS WHERE CODE = '7024'");
  backup();
  // Without its key, as another tool may leave the table: one code, two rows.
  ExecSql(home.Database(),
          "CREATE TABLE KEYLESS AS SELECT * FROM ELLIPSOIDS; DROP TABLE ELLIPSOIDS;"
          "ALTER TABLE KEYLESS RENAME TO ELLIPSOIDS;"
          "INSERT INTO ELLIPSOIDS VALUES ('Krassowsky 1940', '7024', 6378245, 6356863.018773047, "
          "298.3), ('Twin', '7024', 6378245, 1e-17, 298.3)");
  const std::string other = home.File("other.s3db");
  CreateSampleDatabase(other);
  ASSERT_EQ(RunCommand({kBackup, other}).exitCode, 0);
  const auto names = home.CopyNames();
  // Three copies of this database and one of other.s3db. The filter on "datums-" must then leave
  // three, which the second assertion confirms.
  ASSERT_EQ(names.size(), 4u);
  // The time in each name of this database's copies, as the list shows it:
  // datums-2026-12-15T140541.123Z-... -> 2026-12-15 14:05:41.123 UTC.
  std::vector<std::string> times;
  for (const std::string& name : names)
    if (name.starts_with("datums-")) {
      const std::string t = name.substr(std::string("datums-").size(), 22);
      times.push_back(t.substr(0, 10) + " " + t.substr(11, 2) + ":" + t.substr(13, 2) + ":" +
                      t.substr(15, 6) + " UTC");
    }
  ASSERT_EQ(times.size(), 3u);

  const CommandResult history = RunCommand({kRestore, "--history", "7024"});
  EXPECT_EQ(history.exitCode, 0) << history.errors;
  EXPECT_EQ(history.errors, "");
  // A time such as 2026-12-15 14:05:41.123 UTC has 27 characters, and two blanks follow. "now"
  // with 26 blanks is also 29 wide, so a second row of the same code lines up under the first.
  const std::string indent(29, ' ');
  // Each line is compared only with the one before it. A is starred when it becomes 6378245.5, and
  // after the absent line every value is starred, even though 6378245.0 also stood in the first
  // copy. The twin's 1e-17 shows that a tiny number is not rounded to zero.
  EXPECT_EQ(
      history.output,
      "The code 7024 in the safety copies of " + home.Database() +
          ", oldest first, then in the file now ('*': changed since the line before):\n" +
          times[0] + "  NAME 'Krassowsky 1940'  A 6378245.0  INV_F 298.3  B 6356863.018773047\n" +
          times[1] + "  NAME 'Krassowsky 1940'  *A 6378245.5  INV_F 298.3  B 6356863.018773047\n" +
          times[2] + "  *absent\n" + "now" + std::string(26, ' ') +
          "*NAME 'Krassowsky 1940'  *A 6378245.0  *INV_F 298.3  *B 6356863.018773047\n" + indent +
          "*NAME 'Twin'  *A 6378245.0  *INV_F 298.3  *B 1e-17\n");
  // Read only: nothing written, no copy taken.
  EXPECT_EQ(home.CopyNames(), names);

  // A copy that cannot be read is named with the reason; the next line is
  // compared with the last one read.
  const std::string middle = home.CopyDirectory() + "/" + names[1];
  // names[1] and times[1] are the same copy as long as the other database's copy sorts behind
  // these three. The file is emptied and filled with bytes that are no SQLite header.
  std::ofstream(middle, std::ios::trunc) << std::string(5000, 'x');
  const CommandResult damaged = RunCommand({kRestore, "--history", "7024"});
  EXPECT_EQ(damaged.exitCode, 0) << damaged.errors;
  // The third line is now compared with the first, the last one that could be read, and is still
  // "*absent". An unreadable copy does not make the command fail, so the exit code stays 0.
  EXPECT_NE(damaged.output.find("\n" + times[1] + "  unreadable (file is not a database): " +
                                middle + "\n" + times[2] + "  *absent\n"),
            std::string::npos)
      << damaged.output;
}

// Another program writes at the moment the restore's safety copy begins and
// at the moment its own write reaches the file. The restore holds the file
// from its first read to its commit: the write during the copy is refused
// while it runs, and both go in after it, nothing of either lost. (The
// restore's own write is a few rows, over before the other program can
// try; only what ends in the file is asserted for that moment.)
TEST_F(Restore, AnotherProgramWritingDuringTheCopyAndTheWriteLosesNothing) {
  for (const std::string mode : {"delete", "wal"}) {
    SCOPED_TRACE(mode);
    // The filler adds 20000 rows of 1000 random bytes, about 20 MB a pass, so that the safety copy
    // takes long enough for another write to fall inside it. The name is set to 'Mine' again
    // because the first pass restored it.
    ExecSql(home.Database(),
            "PRAGMA journal_mode=" + mode +
                "; UPDATE ELLIPSOIDS SET NAME = 'Mine' WHERE CODE = '7030';"
                "CREATE TABLE IF NOT EXISTS FILLER (x);"
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                "INSERT INTO FILLER SELECT randomblob(1000) FROM n;");
    ASSERT_EQ(QueryValue(home.Database(), "PRAGMA journal_mode"), mode);
    const std::string directory = std::filesystem::path(home.Database()).parent_path();
    // Each entry gives a directory to watch, the ending of a file name, the event to wait for and
    // the SQL to run then. A new .partial file marks the start of the safety copy. For the
    // restore's own write it is the creation of the -journal file, or in WAL mode a change to the
    // -wal file, which may exist already. The codes carry the mode because the first pass's rows
    // stay in the table.
    WriterAtMoments other(home.Database(),
                          {{home.CopyDirectory(), ".partial", IN_CREATE,
                            "INSERT INTO ELLIPSOIDS VALUES ('During the copy', 'O1-" + mode +
                                "', 6378137, 1, 298.257223563)"},
                           {directory, mode == "wal" ? "-wal" : "-journal",
                            std::uint32_t(mode == "wal" ? IN_MODIFY : IN_CREATE),
                            "INSERT INTO ELLIPSOIDS VALUES ('During the write', 'O2-" + mode +
                                "', 6378137, 2, 298.257223563)"}});
    const CommandResult restored = RestoreCode(copy, "7030", true);
    // The other program is finished before any checks, so its writes are either in the file or
    // known to have failed when the file is read.
    const auto outcomes = other.Finish();
    EXPECT_EQ(restored.exitCode, 0) << restored.errors;
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_TRUE(outcomes[0].reached && outcomes[1].reached);
    EXPECT_TRUE(outcomes[0].refusedAtOnce) << "another program wrote during the copy";
    EXPECT_TRUE(outcomes[0].committed && outcomes[1].committed);
    EXPECT_EQ(QueryValue(home.Database(), "SELECT NAME FROM ELLIPSOIDS WHERE CODE = '7030'"),
              "WGS 84");
    // In LIKE the underscore stands for one character, so 'O_-wal' finds O1-wal and O2-wal but not
    // the rows left by the "delete" pass.
    EXPECT_EQ(QueryValue(home.Database(),
                         "SELECT group_concat(CODE) FROM ELLIPSOIDS WHERE CODE "
                         "LIKE 'O_-" +
                             mode + "'"),
              "O1-" + mode + ",O2-" + mode);
    // The safety copy must show the state before the restore, so it still has 'Mine' where the
    // database has 'WGS 84' again.
    EXPECT_EQ(QueryValue(NewestCopy(), "SELECT NAME FROM ELLIPSOIDS WHERE CODE = '7030'"), "Mine");
    EXPECT_EQ(IntegrityCheck(home.Database()), "ok");
    EXPECT_EQ(QueryValue(home.Database(), "PRAGMA journal_mode"), mode);
  }
}

// A plain TEST without the fixture: no sample database is made and no copy taken, as neither
// option needs them. The help is checked by its first line only, the version by its whole output.
TEST(RestoreProgram, AnswersHelpAndVersion) {
  const CommandResult help = RunCommand({kRestore, "--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(
      help.output.starts_with("Usage: ellipsoid-editor-restore [--database FILE] --list\n"));
  EXPECT_EQ(help.errors, "");
  const CommandResult version = RunCommand({kRestore, "--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.output, "ellipsoid-editor-restore " ELLIPSOID_VERSION "\n");
}
