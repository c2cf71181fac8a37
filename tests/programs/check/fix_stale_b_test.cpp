// ellipsoid-editor-check --fix-stale-b on tables real files hold: rows whose
// A or INV_F cannot be trusted (implausible, or a slipped EPSG value) are
// named and left; --dry-run and --code; shared, NULL and identical codes;
// triggers that ignore or undo an update; the real editor open in both
// journal modes; and another program writing at the moment of the safety
// copy and of the commit. After each, the file, what was printed and what
// the next command sees.
#include <gtest/gtest.h>
#include <sys/inotify.h>

#include <algorithm>
#include <filesystem>

#include "support/database_file.h"
#include "support/program.h"
#include "support/user_home.h"
#include "support/writer_at_moments.h"

namespace {

const std::string kCheck = ELLIPSOID_BINARY_DIR "/ellipsoid-editor-check";
const std::string kTable =
    "CREATE TABLE ELLIPSOIDS (NAME VARCHAR(50), CODE VARCHAR(8), A DOUBLE, B DOUBLE, INV_F "
    "DOUBLE);";
// B of WGS 84 as the editor derives it.
const std::string kWgs84B = "6356752.314245179";

CommandResult Check(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), kCheck);
  return RunCommand(arguments);
}

// Every row in the table's order, each value as SQLite quotes it, so that a
// type or a last bit that changed shows.
std::vector<SqlRow> AllRows(const std::string& path) {
  return QuerySql(path,
                  "SELECT quote(NAME), quote(CODE), quote(A), quote(B), quote(INV_F) FROM "
                  "ELLIPSOIDS ORDER BY rowid");
}

// A double as quote() shows it, from its shortest text.
std::string Quoted(const std::string& number) {
  return QueryValue(":memory:", "SELECT quote(CAST('" + number + "' AS REAL))").value_or("?");
}

// `rows` with the B of the rows at `positions` (1-based) set to `b`.
std::vector<SqlRow> WithB(std::vector<SqlRow> rows, const std::vector<int>& positions,
                          const std::string& b) {
  for (const int position : positions) rows[std::size_t(position - 1)][3] = Quoted(b);
  return rows;
}

std::string Mode(const std::string& path) {
  return QueryValue(path, "PRAGMA journal_mode").value_or("?");
}

class FixStaleB : public ::testing::Test {
 protected:
  void WriteTable(const std::string& table, const std::string& rows) {
    std::filesystem::remove(home.Database());
    ExecSql(home.Database(), table + "INSERT INTO ELLIPSOIDS VALUES " + rows);
  }

  UserHome home;
};

}  // namespace

// Each row below has a stale B; only the first and the last have an A and an
// INV_F that can be trusted. The others were written wrong by the old fix:
// B = 0, -6378137, b > a, -6.4e306, 9.97e307, -1.9e9 m, or the evidence of a
// slipped 1/f destroyed.
TEST_F(FixStaleB, RewritesOnlyABItCanTrustAndNamesEveryOtherRow) {
  const std::string rows =
      "('WGS 84', '7030', 6378137, 6356752.3, 298.257223563), "
      "('One', 'X1', 6378137, 1, 1), ('Half', 'X2', 6378137, 1, 0.5), "
      "('Negative', 'X3', 6378137, 1, -298.257223563), ('Tiny', 'X4', 6378137, 1, 1e-300), "
      "('Huge', 'X5', 1e308, 1, 298.257223563), ('Negative A', 'X6', -6378137, 1, 298.257223563), "
      "('WGS 84 f', 'X7', 6378137, 1, 0.0033528106647474805), "
      "('GRS 1980', '7019', 6378137, 6356752.314140356, 298.257222011), "
      "('Mine', 'M1', 6378137, 6356752, 298.257223563)";
  const std::string range = " (a plausibility range, not a rule: a slipped digit?)";
  // An INV_F between 0 and 1 reads as f typed for 1/f: the checker's hint.
  const auto asF = [](const std::string& inverse) {
    return " (a plausibility range, not a rule: 1/f typed as f? " + inverse + ")";
  };
  const std::string left =
      "row 2 (X1, One): B 1 m left as it is: INV_F is 1, outside 250 to 350" + range + "\n" +
      "row 3 (X2, Half): B 1 m left as it is: INV_F is 0.5, outside 250 to 350" +
      asF("1/0.5 is 2") + "\n" +
      "row 4 (X3, Negative): B 1 m left as it is: INV_F is -298.257223563, outside 250 to 350" +
      range + "\n" + "row 5 (X4, Tiny): B 1 m left as it is: INV_F is 1e-300, outside 250 to 350" +
      asF("1/1e-300 is 1e+300") + "\n" +
      "row 6 (X5, Huge): B 1 m left as it is: A is 1e+308 m, outside 6,300,000 to 6,400,000 m" +
      range + "\n" +
      "row 7 (X6, Negative A): B 1 m left as it is: A is -6378137 m, outside 6,300,000 to "
      "6,400,000 m" +
      range + "\n" +
      "row 8 (X7, WGS 84 f): B 1 m left as it is: INV_F is 0.0033528106647474805, outside 250 "
      "to 350" +
      asF("1/0.0033528106647474805 is 298.2572236") + "\n" +
      // The slipped 1/f of GRS 1980: B agrees with EPSG's 1/f, not with the
      // table's, and is kept as the evidence.
      "row 9 (7019, GRS 1980): B 6356752.314140356 m left as it is: INV_F is 298.257222011; "
      "EPSG 7019 gives 298.257222101 (\u0394(1/f) -9e-08)\n";
  // With and without --epsg: the fix consults EPSG either way.
  for (const bool epsg : {false, true}) {
    SCOPED_TRACE(epsg ? "--epsg" : "without --epsg");
    std::filesystem::remove_all(home.CopyDirectory());
    WriteTable(kTable, rows);
    const auto before = AllRows(home.Database());
    std::vector<std::string> arguments = {"--fix-stale-b"};
    if (epsg) arguments.push_back("--epsg");
    const CommandResult fixed = Check(arguments);
    EXPECT_EQ(fixed.exitCode, 1) << fixed.errors;
    EXPECT_EQ(fixed.errors, "");
    ASSERT_EQ(home.CopyNames().size(), 1u);
    const std::string copy = home.CopyDirectory() + "/" + home.CopyNames()[0];
    EXPECT_EQ(fixed.output, "row 1 (7030, WGS 84): B 6356752.3 m -> " + kWgs84B + " m\n" + left +
                                "row 10 (M1, Mine): B 6356752 m -> " + kWgs84B + " m\n" +
                                "2 B values rewritten in " + home.Database() +
                                "; the safety copy of the file as it was is " + copy + "\n");
    EXPECT_EQ(AllRows(home.Database()), WithB(before, {1, 10}, kWgs84B));
    EXPECT_EQ(AllRows(copy), before);

    // The next commands: the checker still reports each row left, and a
    // second fix rewrites nothing and takes no copy.
    const CommandResult check = Check({});
    EXPECT_EQ(check.exitCode, 1);
    for (const char* row : {"row 2 ", "row 6 ", "row 8 ", "row 9 "})
      EXPECT_NE(check.output.find(row), std::string::npos) << row << " in " << check.output;
    const CommandResult again = Check(arguments);
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_EQ(again.output, left + "No B to rewrite in " + home.Database() + "; nothing written\n");
    EXPECT_EQ(home.CopyNames().size(), 1u);
  }
}

// Real tables: no types (no REAL affinity: an integer above 2^53 stays one),
// shared and NULL codes, identical rows, B that needs 17 digits. Each row is
// rewritten by its identity, whatever its values.
TEST_F(FixStaleB, RewritesRowsOfAnyKeyAndTypeOnlyWhereItMeans) {
  WriteTable("CREATE TABLE ELLIPSOIDS (NAME, CODE, A, B, INV_F);",
             "('Shared', '7030', 6378137, 6356752, 298.257223563), "
             "('Shared too', '7030', 6378137, 6356753, 298.257223563), "
             "(NULL, NULL, 6378137, 6356751, 298.257223563), "
             "('Twin', 'T', 6378137, 6356750, 298.257223563), "
             "('Twin', 'T', 6378137, 6356750, 298.257223563), "
             "('Integer A', 7024, 6378245, 6356863, 298.3), "
             "('Big', 'BIG', 9007199254740993, 6356752, 298.257223563), "
             "('Clean', 'C', 6378137, 6356752.314245179, 298.257223563)");
  const auto before = AllRows(home.Database());
  ASSERT_EQ(before[6][2], "9007199254740993") << "the integer was not kept as one";
  const std::string krassowsky = "6356863.018773047";

  const CommandResult fixed = Check({"--fix-stale-b"});
  EXPECT_EQ(fixed.exitCode, 1) << fixed.errors;
  ASSERT_EQ(home.CopyNames().size(), 1u);
  EXPECT_EQ(fixed.output,
            "row 1 (7030, Shared): B 6356752 m -> " + kWgs84B + " m\n" +
                "row 2 (7030, Shared too): B 6356753 m -> " + kWgs84B + " m\n" +
                "row 3 (NULL, NULL): B 6356751 m -> " + kWgs84B + " m\n" +
                "row 4 (T, Twin): B 6356750 m -> " + kWgs84B + " m\n" +
                "row 5 (T, Twin): B 6356750 m -> " + kWgs84B + " m\n" +
                "row 6 (7024, Integer A): B 6356863 m -> " + krassowsky + " m\n" +
                "row 7 (BIG, Big): B 6356752 m left as it is: A is 9007199254740992 m, outside "
                "6,300,000 to 6,400,000 m (a plausibility range, not a rule: a slipped digit?)\n" +
                "6 B values rewritten in " + home.Database() +
                "; the safety copy of the file as it was is " + home.CopyDirectory() + "/" +
                home.CopyNames()[0] + "\n");
  auto expected = WithB(before, {1, 2, 3, 4, 5}, kWgs84B);
  expected[5][3] = Quoted(krassowsky);
  EXPECT_EQ(AllRows(home.Database()), expected);
  EXPECT_EQ(IntegrityCheck(home.Database()), "ok");
}

// --dry-run names what would change and leaves the file and the copies
// alone; --code limits the fix to the rows named, and a code no row has is
// said.
TEST_F(FixStaleB, DryRunWritesNothingAndCodeFixesOnlyTheRowsNamed) {
  WriteTable(kTable,
             "('WGS 84', '7030', 6378137, 6356752.3, 298.257223563), "
             "('GRS 1980', '7019', 6378137, 6356752.3, 298.257222101), "
             "('Mine', 'M1', 6378137, 6356752, 298.257223563)");
  const auto before = AllRows(home.Database());
  const std::string bytes = FileBytes(home.Database());
  const std::string grs80 = "6356752.314140356";

  const CommandResult dry = Check({"--fix-stale-b", "--dry-run"});
  EXPECT_EQ(dry.exitCode, 0) << dry.errors;
  EXPECT_EQ(dry.output, "row 1 (7030, WGS 84): B 6356752.3 m would become " + kWgs84B +
                            " m\n"
                            "row 2 (7019, GRS 1980): B 6356752.3 m would become " +
                            grs80 +
                            " m\n"
                            "row 3 (M1, Mine): B 6356752 m would become " +
                            kWgs84B + " m\n3 B values would be rewritten in " + home.Database() +
                            "; nothing was written (--dry-run)\n");
  EXPECT_TRUE(FileBytes(home.Database()) == bytes) << "a dry run wrote";
  EXPECT_FALSE(std::filesystem::exists(home.CopyDirectory())) << "a dry run took a copy";

  const CommandResult some = Check({"--fix-stale-b", "--code", "M1", "--code", "7030"});
  EXPECT_EQ(some.exitCode, 0) << some.errors;
  EXPECT_TRUE(some.output.starts_with("row 1 (7030, WGS 84): B 6356752.3 m -> " + kWgs84B +
                                      " m\nrow 3 (M1, Mine): B 6356752 m -> " + kWgs84B +
                                      " m\n2 B values rewritten in "))
      << some.output;
  EXPECT_EQ(AllRows(home.Database()), WithB(before, {1, 3}, kWgs84B));

  const CommandResult missing = Check({"--fix-stale-b", "--code", "7019", "--code", "9999"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_TRUE(missing.output.starts_with("row 2 (7019, GRS 1980): B 6356752.3 m -> " + grs80 +
                                         " m\nNo row has the code 9999\n1 B rewritten in "))
      << missing.output;
  EXPECT_EQ(AllRows(home.Database()), WithB(WithB(before, {1, 3}, kWgs84B), {2}, grs80));
  EXPECT_EQ(Check({"--epsg"}).output.find("B is"), std::string::npos) << "a stale B remains";
}

// A trigger that ignores the update, or one that writes another B after it:
// the row is named, every change of the run is rolled back, exit 1.
TEST_F(FixStaleB, AnUpdateThatDoesNotChangeItsRowRollsEverythingBack) {
  const std::vector<std::pair<std::string, std::string>> triggers = {
      {"BEFORE UPDATE OF B ... RAISE(IGNORE)",
       "CREATE TRIGGER keep BEFORE UPDATE OF B ON ELLIPSOIDS WHEN OLD.CODE = 'M1' BEGIN SELECT "
       "RAISE(IGNORE); END;"},
      {"AFTER UPDATE setting B back",
       "CREATE TRIGGER undo AFTER UPDATE OF B ON ELLIPSOIDS WHEN NEW.CODE = 'M1' BEGIN UPDATE "
       "ELLIPSOIDS SET B = OLD.B WHERE rowid = NEW.rowid; END;"},
  };
  const std::vector<std::string> details = {
      "row 2 (M1, Mine): the update of B changed 0 rows instead of this one (a trigger?)\n",
      "row 2 (M1, Mine): after the update B is not " + kWgs84B + " m (a trigger?)\n"};
  for (std::size_t index = 0; index < triggers.size(); ++index) {
    SCOPED_TRACE(triggers[index].first);
    WriteTable(kTable,
               "('WGS 84', '7030', 6378137, 6356752.3, 298.257223563), "
               "('Mine', 'M1', 6378137, 6356752, 298.257223563);" +
                   triggers[index].second);
    const auto before = AllRows(home.Database());
    const CommandResult refused = Check({"--fix-stale-b"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.output, details[index] + "Nothing was written to " + home.Database() +
                                  ": an update did not change what it was meant to, and every "
                                  "change was rolled back\n");
    EXPECT_EQ(AllRows(home.Database()), before);
    EXPECT_EQ(IntegrityCheck(home.Database()), "ok");
    // Without the trigger the same command goes through.
    ExecSql(home.Database(), "DROP TRIGGER " + std::string(index == 0 ? "keep" : "undo"));
    EXPECT_EQ(Check({"--fix-stale-b"}).exitCode, 0);
    EXPECT_EQ(AllRows(home.Database()), WithB(before, {1, 2}, kWgs84B));
  }
}

// One rule in both journal modes: the open editor holds the file, so the fix
// waits, exits 3 and writes nothing (no copy either); a dry run still reads.
// Once the window is closed the same command goes through.
TEST_F(FixStaleB, BesideTheOpenEditorItWritesNothingInEitherJournalMode) {
  for (const std::string mode : {"delete", "wal"}) {
    SCOPED_TRACE(mode);
    std::filesystem::remove_all(home.CopyDirectory());
    WriteTable(kTable, "('WGS 84', '7030', 6378137, 6356752.3, 298.257223563)");
    ExecSql(home.Database(), "PRAGMA journal_mode=" + mode);
    ASSERT_EQ(Mode(home.Database()), mode);
    const auto before = AllRows(home.Database());
    {
      RunningProgram editor({ELLIPSOID_BINARY_DIR "/ellipsoid-editor"});
      if (mode == "wal")
        ASSERT_TRUE(editor.WaitUntilOpen(home.Database() + "-wal", 20));
      else
        ASSERT_TRUE(WaitUntilAnotherConnectionReads(home.Database(), 20));
      const CommandResult locked = Check({"--fix-stale-b"});
      EXPECT_EQ(locked.exitCode, 3);
      EXPECT_EQ(locked.output, "");
      EXPECT_NE(locked.errors.find(home.Database() + " is locked by another program"),
                std::string::npos)
          << locked.errors;
      EXPECT_EQ(AllRows(home.Database()), before);
      EXPECT_TRUE(home.CopyNames().empty()) << "a copy taken for a fix that was not made";
      const CommandResult dry = Check({"--fix-stale-b", "--dry-run"});
      EXPECT_EQ(dry.exitCode, 0) << dry.errors;
      EXPECT_TRUE(dry.output.starts_with("row 1 (7030, WGS 84): B 6356752.3 m would become"))
          << dry.output;
      EXPECT_TRUE(editor.WaitUntilOpen(home.Database(), 1)) << "the editor was not open throughout";
    }
    const CommandResult fixed = Check({"--fix-stale-b"});
    EXPECT_EQ(fixed.exitCode, 0) << fixed.errors;
    EXPECT_EQ(AllRows(home.Database()), WithB(before, {1}, kWgs84B));
    EXPECT_EQ(Mode(home.Database()), mode);
  }
}

// Another program writes at the moment the safety copy begins and at the
// moment the fix's own write reaches the file (its journal created, or its
// WAL written). The fix holds the file from its first read to its commit,
// so both writes are refused while it runs and go in after it: nothing of
// either program is lost, and what the fix printed is what the file holds.
TEST_F(FixStaleB, AnotherProgramWritingDuringTheCopyAndTheCommitLosesNothing) {
  constexpr int kStale = 3000;
  for (const std::string mode : {"delete", "wal"}) {
    SCOPED_TRACE(mode);
    std::filesystem::remove_all(home.CopyDirectory());
    std::filesystem::remove(home.Database());
    // Stale rows enough, and a file big enough, that copying and writing
    // take a while.
    ExecSql(home.Database(),
            "PRAGMA journal_mode=" + mode + ";" + kTable +
                "CREATE TABLE FILLER (x);"
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                "INSERT INTO FILLER SELECT randomblob(1000) FROM n;"
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                std::to_string(kStale) +
                ") INSERT INTO ELLIPSOIDS SELECT 'E' || i, 'E' || i, 6378137, 6356752, "
                "298.257223563 FROM n;");
    ASSERT_EQ(Mode(home.Database()), mode);
    std::filesystem::create_directories(home.CopyDirectory());
    std::filesystem::permissions(home.CopyDirectory(), std::filesystem::perms::owner_all);
    const auto before = AllRows(home.Database());

    const std::string directory = std::filesystem::path(home.Database()).parent_path();
    WriterAtMoments other(
        home.Database(),
        // A row the fix has read and is about to rewrite, changed by the other
        // program: if it got in, the fix would print a change it did not make.
        {{home.CopyDirectory(), ".partial", IN_CREATE,
          "UPDATE ELLIPSOIDS SET B = 1 WHERE CODE = 'E1'"},
         {directory, mode == "wal" ? "-wal" : "-journal",
          std::uint32_t(mode == "wal" ? IN_MODIFY : IN_CREATE),
          "INSERT INTO ELLIPSOIDS VALUES ('During the commit', 'O2', 6378137, 2, 298.257223563)"}});
    const CommandResult fixed = Check({"--fix-stale-b"});
    const auto outcomes = other.Finish();

    EXPECT_EQ(fixed.exitCode, 0) << fixed.errors;
    ASSERT_EQ(outcomes.size(), 2u);
    for (std::size_t index = 0; index < outcomes.size(); ++index) {
      SCOPED_TRACE(index == 0 ? "the write during the copy" : "the write during the commit");
      EXPECT_TRUE(outcomes[index].reached) << "the moment did not come";
      EXPECT_TRUE(outcomes[index].refusedAtOnce) << "another program wrote while the fix ran";
      EXPECT_TRUE(outcomes[index].committed);
    }
    // The fix's rows as it printed them, then the other program's two.
    auto expected = before;
    for (SqlRow& row : expected) row[3] = Quoted(kWgs84B);
    expected[0][3] = "1.0";  // the other program's, after the fix
    expected.push_back({"'During the commit'", "'O2'", "6378137.0", "2.0", "298.257223563"});
    EXPECT_EQ(AllRows(home.Database()), expected);
    EXPECT_NE(fixed.output.find(std::to_string(kStale) + " B values rewritten"), std::string::npos);
    for (const std::string row : {"row 1 (E1, E1)", "row 3000 (E3000, E3000)"})
      EXPECT_NE(fixed.output.find(row + ": B 6356752 m -> " + kWgs84B + " m\n"), std::string::npos)
          << row;
    EXPECT_EQ(IntegrityCheck(home.Database()), "ok");
    EXPECT_EQ(Mode(home.Database()), mode) << "the journal mode changed under the fix";
    // The copy holds the file as the fix read it, without the other writes.
    ASSERT_EQ(home.CopyNames().size(), 1u);
    EXPECT_EQ(AllRows(home.CopyDirectory() + "/" + home.CopyNames()[0]), before);
  }
}

// --help states the rule the tests above hold, for both writing programs.
TEST(FixStaleBHelp, StatesTheRuleBesideTheOpenEditor) {
  const std::vector<std::string> programs = {kCheck,
                                             ELLIPSOID_BINARY_DIR "/ellipsoid-editor-restore"};
  for (const std::string& program : programs) {
    SCOPED_TRACE(program);
    const CommandResult help = RunCommand({program, "--help"});
    EXPECT_EQ(help.exitCode, 0);
    std::string text = help.output;
    std::replace(text.begin(), text.end(), '\n', ' ');
    for (const std::string phrase :
         {"holds the file for itself from its first read to its commit",
          "(the open editor window does; in WAL mode any program that has the file open does)",
          "waits up to two seconds, then exits 3 and writes nothing, in either journal mode",
          "safety copy"})
      EXPECT_NE(text.find(phrase), std::string::npos) << phrase << " in " << help.output;
  }
}

// Without PROJ's database the rows cannot be compared with EPSG: the fix
// says so on its own line and judges by the plausibility ranges alone.
TEST_F(FixStaleB, WithoutProjsDatabaseItSaysTheRowsWereNotComparedWithEpsg) {
  WriteTable(kTable, "('GRS 1980', '7019', 6378137, 6356752.314140356, 298.257222011)");
  setenv("PROJ_DATA", "/nonexistent", 1);
  setenv("PROJ_LIB", "/nonexistent", 1);
  const CommandResult dry = Check({"--fix-stale-b", "--dry-run"});
  unsetenv("PROJ_DATA");
  unsetenv("PROJ_LIB");
  EXPECT_EQ(dry.exitCode, 0) << dry.errors;
  EXPECT_EQ(dry.output,
            "row 1 (7019, GRS 1980): B 6356752.314140356 m would become 6356752.314133903 m\n"
            "Not compared with EPSG (PROJ's database (proj.db) cannot be found or read): a row "
            "of an EPSG code whose A or INV_F slipped is not told from a stale B\n"
            "1 B would be rewritten in " +
                home.Database() + "; nothing was written (--dry-run)\n");
  // With PROJ's database the same row is left as it is.
  EXPECT_EQ(Check({"--fix-stale-b", "--dry-run"}).exitCode, 1);
}

// The fix writes the B Apply writes for the same untouched row: derived from
// the digits that give each stored double back, not from the doubles' binary
// values. Everest 1830's published figures give 6356075.41314024
// (0x1.83f1ada70e3c3p+22); its binary neighbour ...c2p+22 is one unit below.
TEST_F(FixStaleB, WritesTheBApplyWritesForTheStoredFigures) {
  WriteTable(kTable,
             "('Everest 1830', '7015', 6377276.345, "
             "6356075.4, 300.8017)");
  const CommandResult fixed = Check({"--fix-stale-b"});
  EXPECT_EQ(fixed.exitCode, 0) << fixed.errors;
  EXPECT_EQ(QueryValue(home.Database(), "SELECT printf('%!.17g', B) FROM ELLIPSOIDS"),
            "6356075.4131402401");
  EXPECT_EQ(QueryDouble(home.Database(), "SELECT B FROM ELLIPSOIDS"), 0x1.83f1ada70e3c3p+22);
}
