// ellipsoid-editor-import through its command line on real files in a
// temporary home: a hand-written CSV (a byte order mark, CRLF, quoted
// fields, columns in another order) under the rules of a New entry; a CSV
// the export wrote read back into an empty table bit for bit; all or
// nothing with a row refused in the middle and with the program killed
// mid-run; --replace, --dry-run and the lock of an open editor; after each
// fault the next command, the file and the checker.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "support/database_file.h"
#include "support/other_program.h"
#include "support/program.h"
#include "support/user_home.h"

namespace {

const std::string kImport = ELLIPSOID_BINARY_DIR "/ellipsoid-editor-import";
const std::string kExport = ELLIPSOID_BINARY_DIR "/ellipsoid-editor-export";
const std::string kCheck = ELLIPSOID_BINARY_DIR "/ellipsoid-editor-check";

// A real table: no primary key, and one row there already.
const std::string kTable =
    "CREATE TABLE ELLIPSOIDS (NAME VARCHAR(50), CODE VARCHAR(8), A DOUBLE, B DOUBLE, INV_F "
    "DOUBLE);"
    "INSERT INTO ELLIPSOIDS VALUES ('WGS 84', '7030', 6378137, 6356752.3142451793, "
    "298.257223563);";

// A row as stored: texts, and the doubles' bits.
struct StoredRow {
  std::string name, code;
  std::uint64_t a, b, invF;
  bool operator==(const StoredRow&) const = default;
};

std::uint64_t Bits(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

std::vector<StoredRow> Stored(const std::string& database) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* select = nullptr;
  sqlite3_prepare_v2(db, "SELECT NAME, CODE, A, B, INV_F FROM ELLIPSOIDS ORDER BY rowid", -1,
                     &select, nullptr);
  std::vector<StoredRow> rows;
  const auto text = [&](int column) {
    const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(select, column));
    return std::string(value != nullptr ? value : "NULL");
  };
  while (sqlite3_step(select) == SQLITE_ROW)
    rows.push_back({text(0), text(1), Bits(sqlite3_column_double(select, 2)),
                    Bits(sqlite3_column_double(select, 3)),
                    Bits(sqlite3_column_double(select, 4))});
  sqlite3_finalize(select);
  sqlite3_close(db);
  return rows;
}

// B as the editor's Apply derives it: in the extended type, rounded once.
StoredRow Entry(const std::string& name, const std::string& code, const char* a, const char* invF) {
  const long double extendedA = std::strtold(a, nullptr);
  const long double extendedInvF = std::strtold(invF, nullptr);
  return {name, code, Bits(double(extendedA)), Bits(double(extendedA - extendedA / extendedInvF)),
          Bits(double(extendedInvF))};
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

CommandResult RunProgram(const std::string& program, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), program);
  return RunCommand(arguments);
}

class ImportTest : public ::testing::Test {
 protected:
  void SetUp() override { ExecSql(home.Database(), kTable); }
  std::string Csv(const std::string& bytes) {
    const std::string path = home.File("import.csv");
    WriteFile(path, bytes);
    return path;
  }

  UserHome home;
};

}  // namespace

TEST_F(ImportTest, AHandWrittenCsvMeetsTheRulesOfANewEntry) {
  // A byte order mark, CRLF, columns in another order and case, quoted
  // fields with a comma, a quote and a line break, blanks to trim, a B that
  // is not used, and a number in the exponent form.
  const std::string csv =
      Csv("\xEF\xBB\xBFinv_f,Code,NAME,A,B\r\n"
          "298.257222101,\" 7019\",\"GRS 1980, \"\"geodetic\"\"\",6378137,1\r\n"
          "\"298.3\",  7024 ,\"Krassowsky\r\n1940\",6.378245E6,\r\n"
          "299.15281285,ΤΕΣΤ-1,  Ελλειψοειδές  ,6377483.8651929423,\"6356165.383\"\r\n");
  const CommandResult result = RunProgram(kImport, {csv});
  EXPECT_EQ(result.exitCode, 0) << result.errors;
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(result.output.substr(0, result.output.find(';')),
            "3 rows inserted into " + home.Database());
  ASSERT_EQ(home.CopyNames().size(), 1u) << "no safety copy";
  // The user is told which copy holds the file as it was, to undo the import.
  EXPECT_EQ(result.output.substr(result.output.find(';')),
            "; the safety copy of the file as it was is " + home.CopyDirectory() + "/" +
                home.CopyNames()[0] + "\n");
  EXPECT_EQ(Stored(home.CopyDirectory() + "/" + home.CopyNames()[0]).size(), 1u);
  const std::vector<StoredRow> expected = {
      Stored(home.CopyDirectory() + "/" + home.CopyNames()[0])[0],
      Entry("GRS 1980, \"geodetic\"", "7019", "6378137", "298.257222101"),
      Entry("Krassowsky\r\n1940", "7024", "6378245", "298.3"),
      Entry("Ελλειψοειδές", "ΤΕΣΤ-1", "6377483.8651929423", "299.15281285"),
  };
  EXPECT_EQ(Stored(home.Database()), expected);
  EXPECT_EQ(IntegrityCheck(home.Database()), "ok");
}

TEST_F(ImportTest, AnyRefusedRowRefusesTheWholeImportNamingEachLine) {
  const std::string before = FileBytes(home.Database());
  const std::string csv =
      Csv("NAME,CODE,A,INV_F\n"
          "Good,1001,6378137,298.257223563\n"         // 2
          "Comma,1002,\"6378137,5\",298.257223563\n"  // 3: a comma decimal
          "In feet,1003,20925646.3,298.3\n"           // 4
          "Flat,1004,6378137,0.0033528\n"             // 5: f typed for 1/f
          "Letters,1005,6378137,abc\n"                // 6
          "   ,1006,6378137,298.3\n"                  // 7: an empty name
          "No code,\t,6378137,298.3\n"                // 8
          "Again,1001,6378137,298.3\n"                // 9: the code of line 2
          "Held,7030,6378137,298.257223563\n"         // 10: in the table
          "Short,1010,6378137\n"                      // 11
          "Quote,10\"11,6378137,298.3\n"              // 12
          "Good too,1012,6378388,297.0000001\n");     // 13
  const CommandResult result = RunProgram(kImport, {csv});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.output, "");
  const std::string p = "ellipsoid-editor-import: " + csv + ":";
  EXPECT_EQ(
      result.errors,
      p + "3: A '6378137,5' is not a number (\".\" before decimals)\n" + p +
          "4: A '20925646.3' is outside 6,300,000 to 6,400,000 m, which ellipsoid-editor-check "
          "calls implausible\n" +
          p +
          "5: INV_F '0.0033528' is outside 250 to 350 (0 for a sphere), which "
          "ellipsoid-editor-check calls implausible\n" +
          p + "6: INV_F 'abc' is not a number (\".\" before decimals)\n" + p +
          "7: the name is empty\n" + p + "8: the code is empty\n" + p +
          "9: the code '1001' is also on line 2\n" + p +
          "10: the code '7030' is in the table already (1 row); --replace replaces it\n" + p +
          "11: 3 fields where the header has 4\n" + p +
          "12: a quote inside a field that does not begin with one\n" +
          "ellipsoid-editor-import: 10 rows refused; nothing written to " + home.Database() + "\n");
  EXPECT_TRUE(FileBytes(home.Database()) == before) << "a refused import wrote";
  EXPECT_TRUE(home.CopyNames().empty()) << "a refused import took a safety copy";

  // The next command: the good rows alone go in, and the checker reads them.
  const std::string good =
      Csv("NAME,CODE,A,INV_F\n"
          "Good,1001,6378137,298.257223563\n"
          "Good too,1012,6378388,297.0000001\n");
  const CommandResult next = RunProgram(kImport, {good});
  EXPECT_EQ(next.exitCode, 0) << next.errors;
  const auto rows = Stored(home.Database());
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1], Entry("Good", "1001", "6378137", "298.257223563"));
  EXPECT_EQ(rows[2], Entry("Good too", "1012", "6378388", "297.0000001"));
  const CommandResult check = RunProgram(kCheck, {});
  EXPECT_EQ(check.output.substr(check.output.rfind('\n', check.output.size() - 2) + 1),
            "3 rows, 0 findings, 2 notes\n")
      << check.output;  // 1001 shares WGS 84's figure, both ways: a note
}

TEST_F(ImportTest, ReplaceDeletesEveryRowOfTheCodeAndDryRunWritesNothing) {
  ExecSql(home.Database(),
          "INSERT INTO ELLIPSOIDS VALUES ('WGS 84', '7030', 6378137, 6356752.3142451793, "
          "298.257223563)");  // identical rows
  const std::string before = FileBytes(home.Database());
  const std::string csv =
      Csv("NAME,CODE,A,INV_F\r\n"
          "WGS 84 (G1762),7030,6378137,298.257223563\r\n"
          "New,2001,6378136.6,298.25642\r\n");
  const CommandResult dryRun = RunProgram(kImport, {"--dry-run", "--replace", csv});
  EXPECT_EQ(dryRun.exitCode, 0) << dryRun.errors;
  EXPECT_EQ(dryRun.output,
            "line 2: 7030 (WGS 84 (G1762)): A 6378137 m, INV_F 298.257223563, B "
            "6356752.314245179 m, replacing 2 rows\n"
            "  replaces NAME 'WGS 84' → 'WGS 84 (G1762)'\n"
            "  replaces NAME 'WGS 84' → 'WGS 84 (G1762)'\n"
            "line 3: 2001 (New): A 6378136.6 m, INV_F 298.25642, B 6356751.857971648 m\n"
            "2 rows would be inserted into " +
                home.Database() + " (replacing 2 rows); nothing written\n");
  EXPECT_TRUE(FileBytes(home.Database()) == before);
  EXPECT_TRUE(home.CopyNames().empty());

  const CommandResult refused = RunProgram(kImport, {csv});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_TRUE(FileBytes(home.Database()) == before);

  const CommandResult replaced = RunProgram(kImport, {"--replace", csv});
  EXPECT_EQ(replaced.exitCode, 0) << replaced.errors;
  EXPECT_EQ(Stored(home.Database()),
            (std::vector<StoredRow>{Entry("WGS 84 (G1762)", "7030", "6378137", "298.257223563"),
                                    Entry("New", "2001", "6378136.6", "298.25642")}));
  ASSERT_EQ(home.CopyNames().size(), 1u);
  EXPECT_EQ(Stored(home.CopyDirectory() + "/" + home.CopyNames()[0]).size(), 2u)
      << "the copy does not hold the rows replaced";
}

TEST_F(ImportTest, WhileTheEditorHoldsTheFileNothingIsWritten) {
  const std::string before = FileBytes(home.Database());
  const std::string csv = Csv("NAME,CODE,A,INV_F\nNew,2001,6378137,298.3\n");
  {
    OtherProgramLock editor(home.Database());
    const CommandResult locked = RunProgram(kImport, {csv});
    EXPECT_EQ(locked.exitCode, 3);
    EXPECT_NE(locked.errors.find("is locked by another program"), std::string::npos)
        << locked.errors;
    EXPECT_TRUE(FileBytes(home.Database()) == before);
    EXPECT_TRUE(home.CopyNames().empty());
    // A dry run only reads.
    EXPECT_EQ(RunProgram(kImport, {"--dry-run", csv}).exitCode, 0);
  }
  {
    // Under another program's write it cannot read either, and says so.
    OtherProgramLock writer(home.Database(), OtherProgramLock::kExclusive);
    const CommandResult dry = RunProgram(kImport, {"--dry-run", csv});
    EXPECT_EQ(dry.exitCode, 3);
    EXPECT_EQ(dry.errors, "ellipsoid-editor-import: " + home.Database() +
                              " is locked by another program writing to it (the editor or any "
                              "other); nothing was read and nothing written: try again when "
                              "that program is done\n");
  }
  EXPECT_EQ(RunProgram(kImport, {csv}).exitCode, 0);
  EXPECT_EQ(Stored(home.Database()).size(), 2u);
}

TEST_F(ImportTest, ACsvTheExportWroteComesBackBitForBit) {
  // Rows whose doubles need 17 digits, a comma and quotes in a name, and a
  // code that is no number, put in through the import itself so that B is
  // the editor's.
  const std::string source =
      Csv("NAME,CODE,A,INV_F\n"
          "\"Ελλειψοειδές «Süd», \"\"B\"\"\",X-1,6378137.0000000019,298.25722356300011\n"
          "Bessel 1841,7004,6377397.155,299.1528128\n"
          "Tiny,7005,6377000.0000000009,297.00000000000006\n");
  ExecSql(home.Database(), "DELETE FROM ELLIPSOIDS");
  ASSERT_EQ(RunProgram(kImport, {source}).exitCode, 0);
  const std::vector<StoredRow> original = Stored(home.Database());

  const std::string exported = home.File("exported.csv");
  const CommandResult out = RunProgram(kExport, {"--format", "csv", "--output", exported});
  ASSERT_EQ(out.exitCode, 0) << out.errors;
  const std::string empty = home.File("empty.s3db");
  ExecSql(empty,
          "CREATE TABLE ELLIPSOIDS (NAME VARCHAR(50), CODE VARCHAR(8), A DOUBLE, B DOUBLE, INV_F "
          "DOUBLE)");
  const CommandResult in = RunProgram(kImport, {"--database", empty, exported});
  ASSERT_EQ(in.exitCode, 0) << in.errors;
  EXPECT_EQ(Stored(empty), original);
}

TEST_F(ImportTest, KilledMidRunTheFileIsAsItWasAndTheNextImportGoesIn) {
  const std::string before = FileBytes(home.Database());
  std::string csv = "NAME,CODE,A,INV_F\n";
  for (int row = 0; row < 400000; ++row)
    csv += "Row " + std::to_string(row) + "," + std::to_string(100000 + row) + ",6378137." +
           std::to_string(row) + ",298.257223563\n";
  const std::string path = Csv(csv);
  {
    RunningProgram import({kImport, path});
    // Killed once rows it inserted have reached the database file itself
    // (SQLite's cache spilled), not only its journal.
    // A busy machine only makes the wait longer; the bound is for an
    // import that hangs.
    bool written = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(100);
    while (!written && std::chrono::steady_clock::now() < deadline) {
      written = std::filesystem::exists(home.Database()) &&
                std::filesystem::file_size(home.Database()) > before.size();
      if (!written) usleep(2000);
    }
    ASSERT_TRUE(written) << "the import never wrote to the file";
    EXPECT_EQ(import.EndWith(SIGKILL), 128 + SIGKILL) << "the import ended before it was killed";
  }
  ASSERT_TRUE(std::filesystem::exists(home.Database() + "-journal"));
  EXPECT_FALSE(FileBytes(home.Database()) == before);

  // The next program to open the file (the checker, read-only) rolls the
  // journal back: the file is as it was, byte for byte.
  const CommandResult check = RunProgram(kCheck, {});
  EXPECT_EQ(check.exitCode, 0) << check.output << check.errors;
  EXPECT_EQ(check.output, "1 row, 0 findings\n");
  EXPECT_FALSE(std::filesystem::exists(home.Database() + "-journal"));
  EXPECT_TRUE(FileBytes(home.Database()) == before);
  EXPECT_EQ(IntegrityCheck(home.Database()), "ok");

  const std::string small = home.File("small.csv");
  WriteFile(small, "NAME,CODE,A,INV_F\nNew,2001,6378137,298.3\n");
  const CommandResult next = RunProgram(kImport, {small});
  EXPECT_EQ(next.exitCode, 0) << next.errors;
  EXPECT_EQ(Stored(home.Database()).size(), 2u);
}

TEST_F(ImportTest, WrongArgumentsAndMissingFilesEndWith2AndWriteNothing) {
  const std::string before = FileBytes(home.Database());
  const std::string csv = Csv("NAME,CODE,A,INV_F\nNew,2001,6378137,298.3\n");
  const std::string usage =
      "Usage: ellipsoid-editor-import [--database FILE] [--dry-run] [--replace] CSV-FILE\n";
  const std::string missing = home.File("nowhere/datums.s3db");
  struct Case {
    std::vector<std::string> arguments;
    std::string errors;
  };
  const std::vector<Case> cases = {
      {{}, "expects"},
      {{csv, csv}, "expects"},
      {{"--replace", "--replace", csv}, "expects"},
      {{"--force", csv}, "expects"},
      {{home.File("absent.csv")}, "absent.csv: No such file or directory"},
      {{"--database", missing, csv}, "unable to open"},
      {{home.File("")}, home.File("") + ": Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const CommandResult result = RunProgram(kImport, c.arguments);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.errors.find(c.errors), std::string::npos) << result.errors;
    if (c.errors == "expects") {
      EXPECT_TRUE(result.errors.ends_with(usage)) << result.errors;
    }
    EXPECT_TRUE(FileBytes(home.Database()) == before);
    EXPECT_FALSE(std::filesystem::exists(missing));
  }
  EXPECT_TRUE(home.CopyNames().empty());
  EXPECT_EQ(RunProgram(kImport, {"--version"}).output,
            "ellipsoid-editor-import " ELLIPSOID_VERSION "\n");
  // A file of a header alone imports nothing, and says so.
  const CommandResult empty = RunProgram(kImport, {Csv("NAME,CODE,A,INV_F\r\n")});
  EXPECT_EQ(empty.exitCode, 0);
  EXPECT_EQ(empty.output, "No rows in " + home.File("import.csv") + "; nothing written\n");
  EXPECT_TRUE(FileBytes(home.Database()) == before);
}

TEST_F(ImportTest, AnInsertThatChangesNoRowUndoesTheWholeImport) {
  // A trigger of the user's that drops one code silently: the statement
  // succeeds and changes nothing.
  ExecSql(home.Database(),
          "CREATE TRIGGER keep_out BEFORE INSERT ON ELLIPSOIDS WHEN NEW.CODE = '2002' "
          "BEGIN SELECT RAISE(IGNORE); END");
  const std::string before = FileBytes(home.Database());
  const std::string csv =
      Csv("NAME,CODE,A,INV_F\n"
          "First,2001,6378137,298.3\n"
          "Dropped,2002,6378137,298.3\n");
  const CommandResult result = RunProgram(kImport, {csv});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.errors,
            "ellipsoid-editor-import: " + home.Database() +
                ": inserting line 3 changed 0 rows, not 1 (a trigger?); nothing written\n");
  EXPECT_TRUE(FileBytes(home.Database()) == before) << "the first row stayed";
  EXPECT_EQ(IntegrityCheck(home.Database()), "ok");
  // The next command: without that row the import goes in.
  const CommandResult next =
      RunProgram(kImport, {Csv("NAME,CODE,A,INV_F\nFirst,2001,6378137,298.3\n")});
  EXPECT_EQ(next.exitCode, 0) << next.errors;
  EXPECT_EQ(Stored(home.Database()).size(), 2u);
}

namespace {

// How the import ended on `csv`, and the most memory it held (its peak
// resident set, in MiB): the import runs from a child of its own, whose
// children's usage is the import's alone.
struct MeasuredImport {
  int exitCode;
  std::string errors;
  long peakMebibytes;
};
MeasuredImport ImportMeasured(const std::string& csv, const std::string& logPath) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const CommandResult result = RunCommand({kImport, csv});
    std::ofstream(logPath) << result.exitCode << "\n" << result.errors;
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    _exit(int(std::min(usage.ru_maxrss / 1024, 200L)));  // kB to MiB
  }
  int status = 0;
  waitpid(child, &status, 0);
  std::ifstream log(logPath);
  MeasuredImport measured{-1, {}, WIFEXITED(status) ? WEXITSTATUS(status) : 255};
  log >> measured.exitCode;
  log.ignore(1);
  measured.errors.assign(std::istreambuf_iterator<char>(log), {});
  return measured;
}

}  // namespace

TEST_F(ImportTest, ARecordOverOneMebibyteIsRefusedByItsLineWithoutFillingMemory) {
  const std::string before = FileBytes(home.Database());
  const std::size_t bound = std::size_t(1) << 20;
  // A header line over the bound.
  const std::string header = Csv("NAME,CODE,A,INV_F" + std::string(bound, 'X') + "\n");
  MeasuredImport result = ImportMeasured(header, home.File("log"));
  EXPECT_EQ(result.exitCode, 1);
  const std::string p = "ellipsoid-editor-import: " + header + ":";
  const std::string tooLong =
      ": the record is longer than 1 MiB (1048576 bytes); none of it is read";
  EXPECT_EQ(result.errors,
            p + "1" + tooLong +
                "\nellipsoid-editor-import: the header is refused; nothing written to " +
                home.Database() + "\n");

  // 50 MiB on one line, a quoted field just over the bound across two
  // lines, and a row after them, named by its own line.
  // Written a mebibyte at a time: the test holds none of it, so that each
  // measured program starts from the same test process.
  const std::string csv = home.File("long.csv");
  {
    std::ofstream out(csv, std::ios::binary);
    out << "NAME,CODE,A,INV_F\nBig,2001,6378137,";
    const std::string nines(bound, '9');
    for (int mebibyte = 0; mebibyte < 50; ++mebibyte) out << nines;  // 2
    out << "\n\"Long\n"
        << std::string(bound, 'y') << "\",2002,6378137,298.3\n"  // 3-4
        << "Bad,2003,6378137,x\n";                               // 5
  }
  // The same import of a file of a few lines is the floor: a child starts
  // from the test's own memory, which a sanitizer makes large.
  const long floor =
      ImportMeasured(Csv("NAME,CODE,A,INV_F\nBad,2003,6378137,x\n"), home.File("log-floor"))
          .peakMebibytes;
  result = ImportMeasured(csv, home.File("log2"));
  EXPECT_EQ(result.exitCode, 1);
  const std::string q = "ellipsoid-editor-import: " + csv + ":";
  EXPECT_EQ(result.errors, q + "2" + tooLong + "\n" + q + "3" + tooLong + "\n" + q +
                               "5: INV_F 'x' is not a number (\".\" before decimals)\n"
                               "ellipsoid-editor-import: 3 rows refused; nothing written to " +
                               home.Database() + "\n");
  EXPECT_LT(result.peakMebibytes - floor, 20)
      << "the import held the long line (" << result.peakMebibytes << " MiB, " << floor
      << " MiB for a small file)";
  EXPECT_TRUE(FileBytes(home.Database()) == before);
}

TEST_F(ImportTest, FileBytesReachTheTerminalOnlyEscapedAndANulIsRefused) {
  const std::string before = FileBytes(home.Database());
  const std::string hostileA = "\x1b]0;owned\x07" + std::string(60, 'z');
  const std::string nul(1, '\0');
  const std::string csv =
      Csv("NAME,CODE,A,INV_F\n"
          "Nul" +
          nul + "name,3002,6378137,298.3\n" +      // 2
          "Code,30" + nul + "3,6378137,298.3\n" +  // 3
          "Esc,3004," + hostileA + ",298.3\n");    // 4
  const CommandResult refused = RunProgram(kImport, {csv});
  EXPECT_EQ(refused.exitCode, 1);
  const std::string p = "ellipsoid-editor-import: " + csv + ":";
  EXPECT_EQ(refused.errors, p + "2: the name holds a NUL byte\n" + p +
                                "3: the code holds a NUL byte\n" + p + "4: A '\\x1b]0;owned\\x07" +
                                std::string(30, 'z') +
                                "…' is not a number (\".\" before decimals)\n"
                                "ellipsoid-editor-import: 3 rows refused; nothing written to " +
                                home.Database() + "\n");
  EXPECT_TRUE(FileBytes(home.Database()) == before);

  // A dry run shows the rows it would insert escaped, and the import stores
  // them as they are.
  const std::string name = "Red\x1b[31m", code =
                                              "\xe2\x80\xae"
                                              "3005";
  const std::string good = Csv("NAME,CODE,A,INV_F\n" + name + "," + code + ",6378137,298.3\n");
  const CommandResult dryRun = RunProgram(kImport, {"--dry-run", good});
  EXPECT_EQ(dryRun.exitCode, 0) << dryRun.errors;
  EXPECT_TRUE(dryRun.output.starts_with("line 2: \\u202e3005 (Red\\x1b[31m): A 6378137 m"))
      << dryRun.output;
  EXPECT_EQ(RunProgram(kImport, {good}).exitCode, 0);
  EXPECT_EQ(Stored(home.Database()).back(), Entry(name, code, "6378137", "298.3"));
}

// A refused record is named by the line it begins on, whatever came before
// it; the header is refused by its own line. Nothing is written.
TEST_F(ImportTest, ARefusedRecordIsNamedByTheLineItBeginsOn) {
  const std::string before = FileBytes(home.Database());
  const struct {
    std::string csv, refusal;
  } cases[] = {
      {"NAME,CODE,A,INV_F\n\"Two\nlines\",1,6378137,298.3\nLow,2,63,298.3\n",
       "4: A '63' is outside 6,300,000 to 6,400,000 m, which ellipsoid-editor-check calls "
       "implausible"},
      {"NAME,CODE,A,INV_F\nOk,1,6378137,298.3\nBad\xff\xfe,2,6378137,298.3\n",
       "3: a field that is not UTF-8 text"},
      {"NAME,CODE,A,INV_F,code\nOk,1,6378137,298.3,2\n",
       "1: the header names the column CODE twice"},
  };
  for (const auto& [text, refusal] : cases) {
    const std::string csv = Csv(text);
    const CommandResult result = RunProgram(kImport, {csv});
    EXPECT_EQ(result.exitCode, 1) << text;
    EXPECT_EQ(result.errors.substr(0, result.errors.find('\n')),
              "ellipsoid-editor-import: " + csv + ":" + refusal)
        << result.errors;
    EXPECT_TRUE(FileBytes(home.Database()) == before) << text;
  }
}

// The file is read once, before the safety copy: what was decided on is
// what goes in, whatever the file becomes meanwhile (here cut short while
// the copy is taken).
TEST_F(ImportTest, TheRowsReadBeforeTheCopyAreTheRowsWrittenWhateverTheFileBecomes) {
  const std::string csv =
      Csv("NAME,CODE,A,INV_F\nOne,2001,6378137,298.3\nTwo,2002,6378137,298.3\n");
  const std::string mark = home.File("pause");
  setenv("LD_PRELOAD", ELLIPSOID_FAULT_VFS, 1);
  setenv("ELLIPSOID_TEST_PAUSE_OPENING", "/backups/.", 1);
  setenv("ELLIPSOID_TEST_PAUSE_MARK", mark.c_str(), 1);
  CommandResult result{};
  std::thread import([&] { result = RunProgram(kImport, {csv}); });
  // The import creates the mark when it begins the copy, and waits.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!std::filesystem::exists(mark + ".paused") && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const bool paused = std::filesystem::exists(mark + ".paused");
  WriteFile(csv, "NAME,CODE,A,INV_F\nOne,2001,6378137,298.3\n");
  WriteFile(mark + ".go", "");
  import.join();
  for (const char* name :
       {"LD_PRELOAD", "ELLIPSOID_TEST_PAUSE_OPENING", "ELLIPSOID_TEST_PAUSE_MARK"})
    unsetenv(name);
  ASSERT_TRUE(paused) << "the copy was never begun: " << result.errors;
  EXPECT_EQ(result.exitCode, 0) << result.errors;
  const std::vector<StoredRow> rows = Stored(home.Database());
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1], Entry("One", "2001", "6378137", "298.3"));
  EXPECT_EQ(rows[2], Entry("Two", "2002", "6378137", "298.3"));
  EXPECT_EQ(IntegrityCheck(home.Database()), "ok");
  // The next import of the file as it is now finds its row in the table.
  const CommandResult again = RunProgram(kImport, {csv});
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_NE(again.errors.find("the code '2001' is in the table already"), std::string::npos)
      << again.errors;
}

// Read once, the file may be a pipe, as README shows: `... | import /dev/stdin`.
TEST_F(ImportTest, APipeIsReadAsAFile) {
  const std::string csv = Csv("NAME,CODE,A,INV_F\nPiped,2001,6378137,298.3\n");
  const CommandResult result =
      RunCommand({"/bin/sh", "-c", "cat \"$1\" | \"$0\" /dev/stdin", kImport, csv});
  EXPECT_EQ(result.exitCode, 0) << result.errors;
  const std::vector<StoredRow> rows = Stored(home.Database());
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1], Entry("Piped", "2001", "6378137", "298.3"));
}

TEST_F(ImportTest, FormulasLeaveDefusedAsTheCheckerWritesThemAndComeBackAsTheyWere) {
  // Texts a spreadsheet would run, texts that really begin with ', and
  // texts that need quotes; the export and the checker write each field
  // alike, and the import gives every text back as stored.
  struct Text {
    std::string stored, written;
  };
  const std::vector<Text> names = {{"=1+1", "\"'=1+1\""},
                                   {"@SUM(A1)", "\"'@SUM(A1)\""},
                                   {"-x", "\"'-x\""},
                                   {"'=x", "\"''=x\""},
                                   {"''+y", "\"'''+y\""},
                                   {"'Hara", "'Hara"},
                                   {"Say \"hi\"", "\"Say \"\"hi\"\"\""},
                                   {"Two\nlines", "\"Two\nlines\""},
                                   {"Plain", "Plain"}};
  ExecSql(home.Database(), "DELETE FROM ELLIPSOIDS");
  const std::string stale = home.File("stale.s3db");
  ExecSql(stale,
          "CREATE TABLE ELLIPSOIDS (NAME VARCHAR(50), CODE VARCHAR(8), A DOUBLE, B DOUBLE, INV_F "
          "DOUBLE)");
  for (std::size_t index = 0; index < names.size(); ++index) {
    std::string literal;  // the name as an SQL literal's inside
    for (const char c : names[index].stored)
      literal += c == '\'' ? std::string("''") : std::string(1, c);
    const std::string code = index == 0 ? "-5" : std::to_string(9000 + index);
    ExecSql(home.Database(), "INSERT INTO ELLIPSOIDS VALUES ('" + literal + "', '" + code +
                                 "', 6378137, 6356752.3142451793, 298.257223563)");
    ExecSql(stale, "INSERT INTO ELLIPSOIDS VALUES ('" + literal + "', '" + code +
                       "', 6378137, 6356752.3142, 298.257223563)");
  }
  const std::vector<StoredRow> original = Stored(home.Database());

  const std::string exported = home.File("exported.csv");
  ASSERT_EQ(RunProgram(kExport, {"--format", "csv", "--output", exported}).exitCode, 0);
  const std::string bytes = FileBytes(exported);
  const CommandResult check = RunProgram(kCheck, {"--database", stale, "--format", "csv"});
  for (std::size_t index = 0; index < names.size(); ++index) {
    const std::string code = index == 0 ? "-5" : std::to_string(9000 + index);
    const std::string exportLine = "\r\n" + names[index].written + "," + code + ",6378137,";
    EXPECT_NE(bytes.find(exportLine), std::string::npos) << names[index].written << "\n" << bytes;
    if (names[index].stored.find('\n') != std::string::npos) continue;  // the checker escapes it
    const std::string checkLine =
        "\r\n" + std::to_string(index + 1) + "," + code + "," + names[index].written + ",stale-b,";
    EXPECT_NE(check.output.find(checkLine), std::string::npos) << checkLine << "\n" << check.output;
  }

  const std::string empty = home.File("empty.s3db");
  ExecSql(empty,
          "CREATE TABLE ELLIPSOIDS (NAME VARCHAR(50), CODE VARCHAR(8), A DOUBLE, B DOUBLE, INV_F "
          "DOUBLE)");
  const CommandResult in = RunProgram(kImport, {"--database", empty, exported});
  ASSERT_EQ(in.exitCode, 0) << in.errors;
  EXPECT_EQ(Stored(empty), original);
}

TEST_F(ImportTest, TheSampleExportedComesBackWholeIntoAnEmptyTable) {
  // International 1924, Clarke 1866 and 1880, Hough: figures the window's
  // New refuses, which the checker finds plausible, go in.
  const std::string sample = home.File("sample.s3db");
  CreateSampleDatabase(sample);
  const std::vector<StoredRow> original = Stored(sample);
  const std::string exported = home.File("sample.csv");
  ASSERT_EQ(
      RunProgram(kExport, {"--database", sample, "--format", "csv", "--output", exported}).exitCode,
      0);
  const std::string empty = home.File("empty.s3db");
  ExecSql(empty,
          "CREATE TABLE ELLIPSOIDS (NAME VARCHAR(50), CODE VARCHAR(8), A DOUBLE, B DOUBLE, INV_F "
          "DOUBLE)");
  const CommandResult in = RunProgram(kImport, {"--database", empty, exported});
  ASSERT_EQ(in.exitCode, 0) << in.errors;
  EXPECT_EQ(Stored(empty), original);
}

TEST_F(ImportTest, FiguresAreTakenByTheCheckersRangesAndASphereByInvF0) {
  // Bounds of the ranges go in, a sphere (INV_F 0) goes in with B = A; just
  // outside a range is refused by its line, and the next command takes the
  // good rows.
  const std::string csv =
      Csv("NAME,CODE,A,INV_F\n"
          "Low edge,5001,6300000,250\n"          // 2
          "High edge,5002,6400000,350\n"         // 3
          "Sphere,5003,6371000,0\n"              // 4
          "Below,5004,6299999.999,298.3\n"       // 5
          "Above,5005,6378137,350.0000001\n"     // 6
          "Negative sphere,5006,6371000,-0.5\n"  // 7
          "Inf,5007,Inf,298.3\n");               // 8
  const std::string before = FileBytes(home.Database());
  const CommandResult refused = RunProgram(kImport, {csv});
  EXPECT_EQ(refused.exitCode, 1);
  const std::string p = "ellipsoid-editor-import: " + csv + ":";
  const std::string aRange =
      " is outside 6,300,000 to 6,400,000 m, which ellipsoid-editor-check "
      "calls implausible\n";
  const std::string invFRange =
      " is outside 250 to 350 (0 for a sphere), which ellipsoid-editor-check calls implausible\n";
  EXPECT_EQ(refused.errors, p + "5: A '6299999.999'" + aRange + p + "6: INV_F '350.0000001'" +
                                invFRange + p + "7: INV_F '-0.5'" + invFRange + p +
                                "8: A 'Inf' is not a number (\".\" before decimals)\n" +
                                "ellipsoid-editor-import: 4 rows refused; nothing written to " +
                                home.Database() + "\n");
  EXPECT_TRUE(FileBytes(home.Database()) == before);

  const std::string good =
      Csv("NAME,CODE,A,INV_F\nLow edge,5001,6300000,250\nHigh edge,5002,6400000,350\n"
          "Sphere,5003,6371000,0\n");
  const CommandResult in = RunProgram(kImport, {good});
  ASSERT_EQ(in.exitCode, 0) << in.errors;
  const std::vector<StoredRow> rows = Stored(home.Database());
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[1], Entry("Low edge", "5001", "6300000", "250"));
  EXPECT_EQ(rows[2], Entry("High edge", "5002", "6400000", "350"));
  EXPECT_EQ(rows[3], (StoredRow{"Sphere", "5003", Bits(6371000), Bits(6371000), Bits(0)}));
  // The checker reads them: no finding for the ranges' bounds.
  const CommandResult check = RunProgram(kCheck, {});
  EXPECT_EQ(check.output.find("implausible"), std::string::npos) << check.output;
}

TEST_F(ImportTest, AHeaderItCannotReadIsNamedAsSuchAndNoRowIsCounted) {
  const std::string before = FileBytes(home.Database());
  const struct {
    std::string csv, refusal;
  } cases[] = {
      {"NAME;CODE;A;INV_F\nWGS;1;6378137;298.3\n",
       "the file separates its fields with ';'; the import reads CSV with commas"},
      {"NAME\tCODE\tA\tINV_F\n",
       "the file separates its fields with tabs; the import reads CSV "
       "with commas"},
      {"NAME,KODE,A,INV_F,AX\n",
       "the columns 'KODE' and 'AX' are none of NAME, CODE, A, B and INV_F"},
      {"NAM,KODE,A,INVF\n",
       "the columns 'NAM', 'KODE' and 'INVF' are none of NAME, CODE, A, B and INV_F"},
  };
  for (const auto& [text, refusal] : cases) {
    const std::string csv = Csv(text);
    const CommandResult result = RunProgram(kImport, {csv});
    EXPECT_EQ(result.exitCode, 1) << text;
    EXPECT_EQ(result.errors, "ellipsoid-editor-import: " + csv + ":1: " + refusal +
                                 "\nellipsoid-editor-import: the header is refused; nothing "
                                 "written to " +
                                 home.Database() + "\n");
    EXPECT_TRUE(FileBytes(home.Database()) == before) << text;
  }
}

TEST_F(ImportTest, ADryRunShowsEachReplacedRowsChangesWithTheirDeltas) {
  // Rows of one code that differ from the file's in A, INV_F, B alone, in
  // nothing, in a NULL name and a text INV_F.
  ExecSql(home.Database(),
          "INSERT INTO ELLIPSOIDS VALUES ('WGS 84', '7030', 6378137, 6356752.3142451793, "
          "298.257223563);"
          "INSERT INTO ELLIPSOIDS VALUES ('Hayford', '7022', 6378388.5, 6356912, 297);"
          "INSERT INTO ELLIPSOIDS VALUES (NULL, '7022', 6378388, 6356911.9461279465, 'x');");
  const std::string before = FileBytes(home.Database());
  const std::string csv =
      Csv("NAME,CODE,A,INV_F\n"
          "WGS 84,7030,6378137,298.257223563\n"
          "Hayford,7022,6378388,297.0000000000001\n");
  const CommandResult dryRun = RunProgram(kImport, {"--dry-run", "--replace", csv});
  EXPECT_EQ(dryRun.exitCode, 0) << dryRun.errors;
  EXPECT_EQ(dryRun.output,
            "line 2: 7030 (WGS 84): A 6378137 m, INV_F 298.257223563, B 6356752.314245179 m, "
            "replacing 2 rows\n"
            "  replaces a row that holds the same values\n"
            "  replaces a row that holds the same values\n"
            "line 3: 7022 (Hayford): A 6378388 m, INV_F 297.0000000000001, B 6356911.9461279465 m, "
            "replacing 2 rows\n"
            "  replaces A 6378388.5 m → 6378388 m (Δa -0.5 m), INV_F 297 → 297.0000000000001 "
            "(Δ(1/f) +1.1368683772161603E-13), B 6356912 m → 6356911.9461279465 m\n"
            "  replaces NAME NULL → 'Hayford', INV_F 'x' → 297.0000000000001\n"
            "2 rows would be inserted into " +
                home.Database() + " (replacing 4 rows); nothing written\n");
  EXPECT_TRUE(FileBytes(home.Database()) == before);
  EXPECT_TRUE(home.CopyNames().empty());
}

TEST_F(ImportTest, ACodeThatDiffersFromAStoredOneOnlyByLeadingZerosIsANote) {
  // A TEXT column keeps the zeros: 7030 and 07030 are two codes there, and
  // the file's 7030 most likely lost its zeros in a spreadsheet.
  ExecSql(home.Database(),
          "DELETE FROM ELLIPSOIDS; INSERT INTO ELLIPSOIDS VALUES ('WGS 84', '07030', 6378137, "
          "6356752.3142451793, 298.257223563), ('Hayford', '7022', 6378388, 6356911.9461279465, "
          "297)");
  const std::string csv =
      Csv("NAME,CODE,A,INV_F\n"
          "WGS 84,7030,6378137,298.257223563\n"
          "Hayford,007022,6378388,297\n"
          "Other,7031,6378137,298.3\n");
  const std::string p = csv + ":";
  const std::string notes =
      p +
      "2: note: the code '7030' differs from the table's '07030' only by leading zeros (a "
      "spreadsheet drops them); it is imported as a code of its own\n" +
      p +
      "3: note: the code '007022' differs from the table's '7022' only by leading zeros (a "
      "spreadsheet drops them); it is imported as a code of its own\n";
  const CommandResult dryRun = RunProgram(kImport, {"--dry-run", csv});
  EXPECT_EQ(dryRun.exitCode, 0) << dryRun.errors;
  EXPECT_NE(dryRun.output.find("\n" + notes), std::string::npos) << dryRun.output;
  const CommandResult in = RunProgram(kImport, {csv});
  EXPECT_EQ(in.exitCode, 0) << in.errors;
  EXPECT_TRUE(in.output.starts_with(notes)) << in.output;
  const std::vector<StoredRow> rows = Stored(home.Database());
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[2].code, "7030");
  EXPECT_EQ(rows[3].code, "007022");
}

TEST_F(ImportTest, ATriggerThatChangesWhatWasInsertedIsFoundBeforeTheCommit) {
  // Each statement changes exactly its row; what the table holds afterwards
  // differs, and only the re-reading before the commit sees it.
  const struct {
    const char* trigger;
    std::string error;
  } cases[] = {
      {"CREATE TRIGGER twice AFTER INSERT ON ELLIPSOIDS WHEN NEW.NAME = 'Second' BEGIN "
       "INSERT INTO ELLIPSOIDS VALUES (NEW.NAME, NEW.CODE, NEW.A, NEW.B, NEW.INV_F); END",
       "after the inserts the table has 2 rows with the code 2002, not 1 (a trigger?)"},
      {"CREATE TRIGGER rename AFTER INSERT ON ELLIPSOIDS WHEN NEW.CODE = '2002' BEGIN "
       "UPDATE ELLIPSOIDS SET NAME = 'Renamed' WHERE CODE = '2002'; END",
       "after the inserts the row with the code 2002 does not hold the values inserted (a "
       "trigger, or a column's type?)"},
  };
  const std::string csv =
      Csv("NAME,CODE,A,INV_F\n"
          "First,2001,6378137,298.3\n"
          "Second,2002,6378137,298.3\n");
  for (const auto& [trigger, error] : cases) {
    SCOPED_TRACE(trigger);
    ExecSql(home.Database(), trigger);
    const std::string before = FileBytes(home.Database());
    const CommandResult result = RunProgram(kImport, {csv});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.errors,
              "ellipsoid-editor-import: " + home.Database() + ": " + error + "; nothing written\n");
    EXPECT_TRUE(FileBytes(home.Database()) == before) << "the rows stayed";
    ExecSql(home.Database(), std::string("DROP TRIGGER ") +
                                 (error.find("2 rows") != std::string::npos ? "twice" : "rename"));
  }
  // The next command, without the triggers, goes in.
  EXPECT_EQ(RunProgram(kImport, {csv}).exitCode, 0);
  EXPECT_EQ(Stored(home.Database()).size(), 3u);
}

// What is known of the table after the inserts: each statement's own
// changes, every change made by any trigger or foreign key action, the
// table's rows, and the columns' types. A trigger elsewhere (an audit
// table) is no reason to refuse; a conflict resolved by REPLACE, which
// deletes a row without counting it as changed, and a column that makes
// the value bound into another are.
TEST_F(ImportTest, WhatTheTableHoldsAfterTheInsertsIsKnownBeforeTheCommit) {
  const struct {
    const char* schema;
    const char* rows;
    std::string error;  // empty: imported as written
  } cases[] = {
      {"CREATE TABLE ELLIPSOIDS (NAME TEXT, CODE TEXT, A DOUBLE, B DOUBLE, INV_F DOUBLE);"
       "CREATE TABLE AUDIT (CODE TEXT);"
       "CREATE TRIGGER audit AFTER INSERT ON ELLIPSOIDS BEGIN "
       "INSERT INTO AUDIT VALUES (NEW.CODE); END",
       "Audited,2001,6378137,298.3\n", ""},
      {"CREATE TABLE ELLIPSOIDS (NAME TEXT UNIQUE ON CONFLICT REPLACE, CODE TEXT, A DOUBLE, "
       "B DOUBLE, INV_F DOUBLE)",
       "WGS 84,2001,6378137,298.3\nOther,2002,6378137,298.3\n",
       "after the inserts the table has 2 rows, not 3 (a trigger, or a conflict resolved by "
       "REPLACE?)"},
      {"CREATE TABLE ELLIPSOIDS (NAME NUMERIC, CODE TEXT, A DOUBLE, B DOUBLE, INV_F DOUBLE)",
       "1e3,2001,6378137,298.3\n",
       "after the inserts the row with the code 2001 does not hold the values inserted (a "
       "trigger, or a column's type?)"},
      {"CREATE TABLE ELLIPSOIDS (NAME TEXT, CODE TEXT, A TEXT, B DOUBLE, INV_F DOUBLE)",
       "Texts,2001,6378137.000000001,298.3\n",
       "after the inserts the row with the code 2001 does not hold the values inserted (a "
       "trigger, or a column's type?)"},
  };
  for (const auto& [schema, rows, error] : cases) {
    SCOPED_TRACE(schema);
    ExecSql(home.Database(), std::string("DROP TABLE ELLIPSOIDS; DROP TABLE IF EXISTS AUDIT;") +
                                 schema +
                                 ";INSERT INTO ELLIPSOIDS (NAME, CODE, A, B, INV_F) VALUES "
                                 "('WGS 84', '7030', 6378137, 6356752.3142451793, 298.257223563)");
    std::filesystem::remove_all(home.CopyDirectory());
    const std::vector<StoredRow> before = Stored(home.Database());
    const CommandResult result =
        RunProgram(kImport, {Csv(std::string("NAME,CODE,A,INV_F\n") + rows)});
    if (error.empty()) {
      EXPECT_EQ(result.exitCode, 0) << result.errors;
      const std::vector<StoredRow> after = Stored(home.Database());
      ASSERT_EQ(after.size(), 2u);
      EXPECT_EQ(after[1], Entry("Audited", "2001", "6378137", "298.3"));
      continue;
    }
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.errors,
              "ellipsoid-editor-import: " + home.Database() + ": " + error + "; nothing written\n");
    EXPECT_EQ(Stored(home.Database()), before);
    // The copy taken before the refused write holds the rows as they were.
    ASSERT_EQ(home.CopyNames().size(), 1u);
    EXPECT_EQ(Stored(home.CopyDirectory() + "/" + home.CopyNames()[0]), before);
    std::filesystem::remove(home.CopyDirectory() + "/" + home.CopyNames()[0]);
  }
}
