// Every companion program that reads or writes the user's database file, run
// as a real process on real files, keeps the same rules: the writers (the
// stale-B fix, restore, import) wait for any other program that has the file
// open, in either journal mode, and refuse a read-only file alike; every
// reader rolls back a crashed writer's journal; rows are named by their
// rowid whatever a user column is called; codes are compared as the column
// stores them and values by type and bytes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/database_file.h"
#include "support/immutable.h"
#include "support/interrupted_writer.h"
#include "support/other_program.h"
#include "support/program.h"
#include "support/user_home.h"

namespace {

const std::string kImport = ELLIPSOID_BINARY_DIR "/ellipsoid-editor-import";
const std::string kExport = ELLIPSOID_BINARY_DIR "/ellipsoid-editor-export";
const std::string kCheck = ELLIPSOID_BINARY_DIR "/ellipsoid-editor-check";
const std::string kRestore = ELLIPSOID_BINARY_DIR "/ellipsoid-editor-restore";

// WGS 84 with a B typed to four decimals: stale for the fix.
const std::string kStaleTable =
    "CREATE TABLE ELLIPSOIDS (NAME VARCHAR(50), CODE VARCHAR(8), A DOUBLE, B DOUBLE, INV_F "
    "DOUBLE);"
    "INSERT INTO ELLIPSOIDS VALUES ('WGS 84', '7030', 6378137, 6356752.3142, 298.257223563);";

CommandResult RunProgram(const std::string& program, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), program);
  return RunCommand(arguments);
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class Writers : public ::testing::Test {
 protected:
  std::string Csv(const std::string& text, const std::string& name = "rows.csv") {
    const std::string path = home.File(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // A copy to restore from: WGS 84 under another name.
  std::string RenamedCopy() {
    const std::string copy = home.File("copy.s3db");
    if (!std::filesystem::exists(copy))
      ExecSql(copy, kStaleTable + "UPDATE ELLIPSOIDS SET NAME = 'WGS 84 (G1762)';");
    return copy;
  }
  // The three writers, each with work to do on kStaleTable.
  std::vector<std::vector<std::string>> WritersWithWork() {
    return {{kCheck, "--fix-stale-b"},
            {kRestore, "--from", RenamedCopy(), "--code", "7030", "--replace"},
            {kImport, "--replace",
             Csv("NAME,CODE,A,INV_F\nWGS 84 (G2139),7030,6378137,298.257223563\n")}};
  }

  UserHome home;
};

}  // namespace

// In WAL mode another program's open read does not stop a write transaction;
// the writers still wait for it, as in rollback mode, then write nothing.
TEST_F(Writers, EachWaitsForAnotherProgramsReadInBothJournalModes) {
  for (const char* mode : {"DELETE", "WAL"}) {
    SCOPED_TRACE(mode);
    std::remove(home.Database().c_str());
    ExecSql(home.Database(), kStaleTable + "PRAGMA journal_mode=" + mode + ";");
    ASSERT_EQ(QueryValue(home.Database(), "PRAGMA journal_mode"),
              std::string(mode) == "WAL" ? "wal" : "delete");
    const std::vector<SqlRow> before = QuerySql(home.Database(), "SELECT * FROM ELLIPSOIDS");
    const std::vector<std::string> copies = home.CopyNames();
    {
      OtherProgramLock editor(home.Database());
      for (const auto& writer : WritersWithWork()) {
        SCOPED_TRACE(writer[0]);
        const CommandResult refused = RunCommand(writer);
        EXPECT_EQ(refused.exitCode, 3) << refused.output << refused.errors;
        EXPECT_TRUE(Contains(refused.errors, "is locked by another program")) << refused.errors;
        EXPECT_EQ(QuerySql(home.Database(), "SELECT * FROM ELLIPSOIDS"), before);
        EXPECT_EQ(home.CopyNames(), copies);
      }
    }
    // Once the other program is done, the same command goes through.
    const CommandResult imported = RunCommand(WritersWithWork()[2]);
    EXPECT_EQ(imported.exitCode, 0) << imported.errors;
    EXPECT_EQ(QueryValue(home.Database(), "SELECT NAME FROM ELLIPSOIDS"), "WGS 84 (G2139)");
  }
}

TEST_F(Writers, EachRefusesAReadOnlyFileAlikeAndTakesNoCopy) {
  ExecSql(home.Database(), kStaleTable);
  const std::string before = FileBytes(home.Database());
  const auto writers = WritersWithWork();
  Immutable immutable(home.Database());
  if (!immutable.Applied()) GTEST_SKIP() << "chattr +i is not available here";
  for (const auto& writer : writers) {
    SCOPED_TRACE(writer[0]);
    const CommandResult refused = RunCommand(writer);
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(
        Contains(refused.errors, home.Database() + ": attempt to write a readonly database"))
        << refused.errors;
    EXPECT_TRUE(home.CopyNames().empty());
  }
  immutable.Undo();
  EXPECT_TRUE(FileBytes(home.Database()) == before);
  EXPECT_EQ(RunCommand(writers[0]).exitCode, 0) << "the fix once the file may be written";
}

// A writer killed mid-transaction leaves a hot journal; every reader rolls it
// back as the checker does, and reads the last committed rows.
TEST_F(Writers, EveryReaderRollsBackACrashedWritersJournal) {
  CreateSampleDatabase(home.Database());
  const std::string csv = Csv("NAME,CODE,A,INV_F\nNew,2001,6378137,298.3\n");
  const std::vector<std::vector<std::string>> readers = {
      {kExport, "--format", "csv"},
      {kImport, "--dry-run", csv},
      {kCheck},
      {kRestore, "--history", "7030"},
  };
  for (const auto& reader : readers) {
    SCOPED_TRACE(reader.back());
    KillAWriterMidTransaction(home.Database(), home.File("ready"));
    const CommandResult read = RunCommand(reader);
    EXPECT_EQ(read.exitCode, 0) << read.errors;
    EXPECT_FALSE(Contains(read.output, "Interrupted")) << read.output;
    EXPECT_FALSE(std::filesystem::exists(home.Database() + "-journal"));
    EXPECT_EQ(IntegrityCheck(home.Database()), "ok");
  }
}

// A state directory spelled with a leading "//" is the same directory: the
// copy is taken there, not refused for an authority "tmp".
TEST_F(Writers, ACopyDirectorySpelledWithADoubleSlashTakesTheCopy) {
  ExecSql(home.Database(), kStaleTable);
  const std::string state = std::getenv("XDG_STATE_HOME");
  setenv("XDG_STATE_HOME", ("/" + state).c_str(), 1);
  const CommandResult fixed = RunProgram(kCheck, {"--fix-stale-b"});
  setenv("XDG_STATE_HOME", state.c_str(), 1);
  EXPECT_EQ(fixed.exitCode, 0) << fixed.errors;
  ASSERT_EQ(home.CopyNames().size(), 1u);
  EXPECT_EQ(
      QueryValue(home.CopyDirectory() + "/" + home.CopyNames()[0], "SELECT B FROM ELLIPSOIDS"),
      "6356752.3142");
}

// A user column named rowid holds other rows' rowids: the fix names rows by
// the alias no column takes, and rewrites the row asked for, no other.
TEST_F(Writers, TheFixNamesRowsByTheirRowidWhateverAColumnIsCalled) {
  for (const char* column : {"rowid", "RowID"}) {
    SCOPED_TRACE(column);
    std::remove(home.Database().c_str());
    ExecSql(home.Database(),
            std::string("CREATE TABLE ELLIPSOIDS (NAME TEXT, CODE TEXT, A DOUBLE, B DOUBLE, "
                        "INV_F DOUBLE, ") +
                column +
                " INTEGER);"
                "INSERT INTO ELLIPSOIDS VALUES ('One', '1001', 6378137, 1, 298.257223563, 2);"
                "INSERT INTO ELLIPSOIDS VALUES ('Two', '1002', 6378137, 1, 298.257223563, 1);");
    const CommandResult fixed = RunProgram(kCheck, {"--fix-stale-b", "--code", "1001"});
    EXPECT_EQ(fixed.exitCode, 0) << fixed.errors;
    EXPECT_EQ(QueryValue(home.Database(), "SELECT B FROM ELLIPSOIDS WHERE CODE = '1001'"),
              "6356752.31424518");
    EXPECT_EQ(QueryValue(home.Database(), "SELECT B FROM ELLIPSOIDS WHERE CODE = '1002'"), "1.0");
  }
  // A table whose rows have no rowid cannot have one row written alone; the
  // dry run, which writes nothing, still reads it.
  std::remove(home.Database().c_str());
  ExecSql(home.Database(),
          "CREATE TABLE ELLIPSOIDS (NAME TEXT, CODE TEXT PRIMARY KEY, A DOUBLE, B DOUBLE, INV_F "
          "DOUBLE) WITHOUT ROWID;"
          "INSERT INTO ELLIPSOIDS VALUES ('One', '1001', 6378137, 1, 298.257223563);");
  const CommandResult refused = RunProgram(kCheck, {"--fix-stale-b"});
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_TRUE(Contains(refused.errors, "ELLIPSOIDS has no rowid to name its rows by"))
      << refused.errors;
  EXPECT_EQ(QueryValue(home.Database(), "SELECT B FROM ELLIPSOIDS"), "1.0");
  EXPECT_EQ(RunProgram(kCheck, {"--fix-stale-b", "--dry-run"}).exitCode, 0);
}

// '07030' is the code 7030 once a CODE INTEGER column stores it, and 7030
// stored as an integer in a column without a type is the code '7030'.
TEST_F(Writers, TheImportComparesCodesAsTheColumnStoresThem) {
  const std::string csv = Csv("NAME,CODE,A,INV_F\nNew,07030,6378137,298.257223563\n");
  for (const char* type : {"INTEGER", ""}) {
    SCOPED_TRACE(type);
    std::remove(home.Database().c_str());
    ExecSql(home.Database(), std::string("CREATE TABLE ELLIPSOIDS (NAME TEXT, CODE ") + type +
                                 ", A DOUBLE, B DOUBLE, INV_F DOUBLE);"
                                 "INSERT INTO ELLIPSOIDS VALUES ('Old', 7030, 6378137, "
                                 "6356752.314245179, 298.257223563);");
    const std::string typedCsv =
        std::string(type).empty()
            ? Csv("NAME,CODE,A,INV_F\nNew,7030,6378137,298.257223563\n", "untyped.csv")
            : csv;
    const CommandResult refused = RunProgram(kImport, {typedCsv});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(Contains(refused.errors, "is in the table already (1 row)")) << refused.errors;
    const CommandResult replaced = RunProgram(kImport, {"--replace", typedCsv});
    EXPECT_EQ(replaced.exitCode, 0) << replaced.errors;
    EXPECT_EQ(QuerySql(home.Database(), "SELECT NAME, CAST(CODE AS TEXT) FROM ELLIPSOIDS"),
              (std::vector<SqlRow>{{"New", "7030"}}));
  }
  // A column without a type keeps the code as typed: '07030' is another code.
  EXPECT_EQ(RunProgram(kImport, {csv}).exitCode, 0);
  EXPECT_EQ(QuerySql(home.Database(), "SELECT CAST(CODE AS TEXT) FROM ELLIPSOIDS ORDER BY rowid"),
            (std::vector<SqlRow>{{"7030"}, {"07030"}}));
}

// A trigger that ignores the replace's delete would leave the old row beside
// the new: the import checks the rows it changed and writes nothing.
TEST_F(Writers, AReplaceWhoseDeleteATriggerIgnoresWritesNothing) {
  ExecSql(home.Database(), kStaleTable +
                               "CREATE TRIGGER keep BEFORE DELETE ON ELLIPSOIDS BEGIN SELECT "
                               "RAISE(IGNORE); END;");
  const std::string before = FileBytes(home.Database());
  const std::string csv = Csv("NAME,CODE,A,INV_F\nNew,7030,6378137,298.257223563\n");
  const CommandResult refused = RunProgram(kImport, {"--replace", csv});
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_TRUE(Contains(
      refused.errors, "deleting the code 7030 changed 0 rows, not 1 (a trigger?); nothing written"))
      << refused.errors;
  EXPECT_TRUE(FileBytes(home.Database()) == before);
  ExecSql(home.Database(), "DROP TRIGGER keep");
  EXPECT_EQ(RunProgram(kImport, {"--replace", csv}).exitCode, 0);
  EXPECT_EQ(QuerySql(home.Database(), "SELECT NAME FROM ELLIPSOIDS"),
            (std::vector<SqlRow>{{"New"}}));
}

// Two rows of one code in an untyped column under a unique index: the index
// keeps 7030 and '7030' apart, the user sees one code twice.
TEST_F(Writers, TheCheckFindsOneCodeStoredAsTwoTypesUnderAUniqueIndex) {
  ExecSql(home.Database(),
          "CREATE TABLE ELLIPSOIDS (NAME TEXT, CODE UNIQUE, A DOUBLE, B DOUBLE, INV_F DOUBLE);"
          "INSERT INTO ELLIPSOIDS VALUES ('WGS 84', 7030, 6378137, 6356752.314245179, "
          "298.257223563);"
          "INSERT INTO ELLIPSOIDS VALUES ('WGS 84 again', '7030', 6378136, 6356751.31426, "
          "298.257223563);");
  const CommandResult checked = RunProgram(kCheck, {});
  EXPECT_EQ(checked.exitCode, 1) << checked.output << checked.errors;
  EXPECT_TRUE(Contains(checked.output, "the code 7030 is used by 2 rows")) << checked.output;
}

// A name holding a line feed and one holding the characters \x0a are two
// values: restore puts the copy's back, and the history marks the change.
TEST_F(Writers, RestoreAndHistoryCompareValuesByTypeAndBytes) {
  ExecSql(home.Database(), kStaleTable + "UPDATE ELLIPSOIDS SET NAME = 'O''Brien\\x0a';");
  const std::string copy = home.File("copy.s3db");
  ExecSql(copy, kStaleTable + "UPDATE ELLIPSOIDS SET NAME = 'O''Brien' || char(10);");
  const CommandResult dry =
      RunProgram(kRestore, {"--from", copy, "--code", "7030", "--replace", "--dry-run"});
  EXPECT_EQ(dry.exitCode, 0) << dry.errors;
  EXPECT_FALSE(Contains(dry.output, "Nothing to restore")) << dry.output;
  EXPECT_TRUE(Contains(dry.output, "'O''Brien\\\\x0a'")) << dry.output;
  EXPECT_TRUE(Contains(dry.output, "'O''Brien\\x0a'")) << dry.output;
  const CommandResult restored =
      RunProgram(kRestore, {"--from", copy, "--code", "7030", "--replace"});
  EXPECT_EQ(restored.exitCode, 0) << restored.errors;
  EXPECT_EQ(QueryValue(home.Database(), "SELECT NAME FROM ELLIPSOIDS"), "O'Brien\n");
}
