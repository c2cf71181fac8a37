// ellipsoid-editor-check through its command line on real files in a
// temporary home: the sample with and without --epsg; crafted tables give
// each finding, with the summary line; a large group prints one short line a
// row; --database; --fix-stale-b with the file, the safety copy and the
// lock; errors end with exit code 2.
#include <gtest/gtest.h>
#include <proj.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "support/database_file.h"
#include "support/other_program.h"
#include "support/program.h"
#include "support/user_home.h"

namespace {

// Writes a table, runs the checker on it as a command and compares the exit code, output and
// errors with the exact text expected. Check() starts the program, and CheckTest gives each of its
// tests a fresh home. The summary line is not typed into the table of crafted rows: it is worked
// out from the expected lines by Lines(), NoteLines() and Summary(). The tests expect exit code 0
// for no findings, 1 for findings, 2 for an error and 3 for a locked file. The rewriting tests
// also compare AllRows() before and after, since a refused run must leave the rows alone.
const std::string kCheck = ELLIPSOID_BINARY_DIR "/ellipsoid-editor-check";

// The sample's table without its primary key, as another tool may write one.
const std::string kTable =
    "CREATE TABLE ELLIPSOIDS (NAME VARCHAR(50), CODE VARCHAR(8), A DOUBLE, B DOUBLE, INV_F "
    "DOUBLE);";
// WGS 84 as the editor writes it.
const std::string kWgs84 = "('WGS 84', '7030', 6378137, 6356752.3142451793, 298.257223563)";

// Takes the arguments by value, so putting the program's path in front changes only this copy.
// With no --database among them the program reads its default file, which is home.Database().
CommandResult Check(std::vector<std::string> arguments = {}) {
  arguments.insert(arguments.begin(), kCheck);
  return RunCommand(arguments);
}

// What --epsg compares with, read here from PROJ's database file and PROJ's
// header, independently of the program: "EPSG v10.076 via PROJ 9.1.1".
std::string EpsgSource() {
  // QueryValue gives an optional. A missing version becomes "?" in the text instead of throwing
  // here, and the sample test asserts on the prefix so that such a setup fails with a message of
  // its own.
  const auto version = QueryValue("/usr/share/proj/proj.db",
                                  "SELECT value FROM metadata WHERE key = 'EPSG.VERSION'");
  // The three version numbers are macros fixed when this test is compiled, so the text matches
  // only while the checker reports the PROJ release whose header was used here.
  return "EPSG " + version.value_or("?") + " via PROJ " + std::to_string(PROJ_VERSION_MAJOR) + "." +
         std::to_string(PROJ_VERSION_MINOR) + "." + std::to_string(PROJ_VERSION_PATCH);
}

// Counts line ends, so a last line without one would not be counted. A CSV record ends in "\r\n"
// and counts once; a line break inside a name is printed as \x0a and does not count.
std::size_t Lines(const std::string& text) {
  return std::size_t(std::count(text.begin(), text.end(), '\n'));
}

// "N rows, M findings", ", K notes" when there are notes, with the EPSG
// source for --epsg.
std::string Summary(int rows, std::size_t findings, bool epsg, std::size_t notes = 0) {
  // Only a count of exactly 1 is singular, so zero takes the plural, and zero notes are left out
  // altogether. Summary(1, 0, false) gives "1 row, 0 findings"; Summary(49, 0, false, 6) gives "49
  // rows, 0 findings, 6 notes".
  return std::to_string(rows) + (rows == 1 ? " row, " : " rows, ") + std::to_string(findings) +
         (findings == 1 ? " finding" : " findings") +
         (notes == 0 ? "" : ", " + std::to_string(notes) + (notes == 1 ? " note" : " notes")) +
         (epsg ? "; " + EpsgSource() : "") + "\n";
}

// The lines of a text output that are notes.
std::size_t NoteLines(const std::string& text) {
  // The closing bracket in the searched text ends the "(CODE, NAME)" part of a line, so the word
  // "note" elsewhere is not counted. CSV output has no such text and gives 0, even where it lists
  // same-figure rows.
  std::size_t notes = 0;
  for (std::size_t at = text.find("): note: "); at != std::string::npos;
       at = text.find("): note: ", at + 1))
    ++notes;
  return notes;
}

// Compares whole arguments, so "csv" is found as the value after --format, wherever it stands in
// the list.
bool Has(const std::vector<std::string>& arguments, const std::string& argument) {
  return std::find(arguments.begin(), arguments.end(), argument) != arguments.end();
}

// GoogleTest builds a new fixture object for each test, so each starts with a home that has no
// database until the test writes one.
class CheckTest : public ::testing::Test {
 protected:
  // Replaces the whole file, since kTable's CREATE TABLE would fail on a table left by an earlier
  // case. The rows are pasted after VALUES as they are, so a case may end them with a semicolon
  // and add further SQL, such as an index. Rows are numbered from 1 in the order given, which is
  // the number the findings show.
  void WriteTable(const std::string& rows) {
    std::filesystem::remove(home.Database());
    ExecSql(home.Database(), kTable + "INSERT INTO ELLIPSOIDS VALUES " + rows);
  }

  // Protected, not private, because each TEST_F body is a class derived from the fixture and uses
  // the home directly.
  UserHome home;
};

}  // namespace

// One file is checked six times, with and without --epsg and in both formats. The sample holds
// three pairs of codes with one figure (1024 and 7019, 7003 and 7050, 7030 and 7031), hence six
// notes, one for each row of a pair. They still end with exit code 0.
TEST_F(CheckTest, TheSampleIsCleanWithAndWithoutEpsgAndNotesTheFiguresEpsgSharesWithoutIt) {
  CreateSampleDatabase(home.Database());
  const std::string before = FileBytes(home.Database());
  // The first seven characters are "EPSG v1". Had the version query found nothing, they would be
  // "EPSG ? " and the test would stop here, before the comparisons below could blame the checker.
  ASSERT_EQ(EpsgSource().substr(0, 7), "EPSG v1") << "PROJ's database has no EPSG version";

  // EPSG itself gives these codes one figure; without --epsg the checker
  // cannot know that, and notes them: a note is no finding.
  const std::string shared =
      "row 1 (1024, CGCS2000): note: A and INV_F are the same as those of the code 7019 (row "
      "21)\n"
      "row 6 (7003, Australian National Spheroid): note: A and INV_F are the same as those of "
      "the code 7050 (row 43)\n"
      "row 21 (7019, GRS 1980): note: A and INV_F are the same as those of the code 1024 (row "
      "1)\n"
      "row 30 (7030, WGS 84): note: A and INV_F are the same as those of the code 7031 (row "
      "31)\n"
      "row 31 (7031, GEM 10C): note: A and INV_F are the same as those of the code 7030 (row "
      "30)\n"
      "row 43 (7050, GRS 1967 Modified): note: A and INV_F are the same as those of the code "
      "7003 (row 6)\n";
  struct Case {
    std::vector<std::string> arguments;
    std::string output;
  };
  // The first two cases expect the same output, which pins text as the default format. CSV ends
  // its lines with "\r\n", has no summary line, and is the header alone when there is nothing to
  // report. Without --epsg the notes appear there as rows whose finding is same-figure.
  const std::vector<Case> cases = {
      {{"--epsg"}, Summary(49, 0, true)},
      {{"--epsg", "--format", "text"}, Summary(49, 0, true)},
      {{"--epsg", "--format", "csv"}, "row,code,name,finding,detail\r\n"},
      {{}, shared + Summary(49, 0, false, 6)},
      {{"--format", "csv"},
       "row,code,name,finding,detail\r\n"
       "1,1024,CGCS2000,same-figure,A and INV_F are the same as those of the code 7019 (row "
       "21)\r\n"
       "6,7003,Australian National Spheroid,same-figure,A and INV_F are the same as those of "
       "the code 7050 (row 43)\r\n"
       "21,7019,GRS 1980,same-figure,A and INV_F are the same as those of the code 1024 (row "
       "1)\r\n"
       "30,7030,WGS 84,same-figure,A and INV_F are the same as those of the code 7031 (row "
       "31)\r\n"
       "31,7031,GEM 10C,same-figure,A and INV_F are the same as those of the code 7030 (row "
       "30)\r\n"
       "43,7050,GRS 1967 Modified,same-figure,A and INV_F are the same as those of the code "
       "7003 (row 6)\r\n"},
  };
  for (const Case& c : cases) {
    const CommandResult result = Check(c.arguments);
    EXPECT_EQ(result.output, c.output);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.errors, "");
  }
  // Compared inside EXPECT_TRUE so that a failure prints the message instead of two whole database
  // files.
  EXPECT_TRUE(FileBytes(home.Database()) == before) << "the check wrote";
  // The one entry allowed is the database itself. A journal, a WAL file or a copy left there would
  // make the count 2 or more.
  EXPECT_EQ(
      std::distance(std::filesystem::directory_iterator(home.File("data/ellipsoid-editor")), {}), 1)
      << "the check left a file beside the database";
}

// Each case writes its own table and gives the finding lines in full, so a change of wording,
// number format or order in the checker shows up here. The order matters: in the case on blanks
// around codes the three findings come first and the three notes after them, though both concern
// the same rows.
TEST_F(CheckTest, EachFindingOnCraftedRows) {
  struct Case {
    std::string name;
    std::string rows;
    // Has to be given, because the output does not reveal it: rows without a finding print
    // nothing. The case of two codes with one figure has 4 rows and 3 lines.
    int rowCount;
    std::vector<std::string> arguments;
    std::string output;  // the findings; the text output's summary line follows
  };
  // An SQL expression, not a number: SQLite works out B from the changed A when the row is
  // inserted. B then agrees with A and INV_F, and the only finding left is the one against EPSG.
  const std::string bAt = "6378137.0002 - 6378137.0002 / 298.257223563";
  // Several cases sit on either side of a limit. A B of 6356752.3142459 is 0.72 µm from the
  // derived 6356752.314245179 and passes; 6356752.3142462 is 1.02 µm away and is reported. Against
  // EPSG, an A that is 0.05 mm off passes and 0.2 mm does not; a 1/f that is 5e-9 off passes and
  // 1.39e-8 does not. In most EPSG cases B is derived in SQL from the altered figures, so that no
  // stale B joins the expected lines. Moving a tolerance means revisiting these pairs.
  const std::vector<Case> cases = {
      {"duplicate codes",
       kWgs84 + ", ('GEM 10C', '7030', 6378137, 6356752.3142451793, 298.257223563)",
       2,
       {},
       "row 1 (7030, WGS 84): the code 7030 is used by 2 rows, the first of them row 1\n"
       "row 2 (7030, GEM 10C): the code 7030 is used by 2 rows, the first of them row 1\n"},
      {"duplicate codes under unique indexes that allow them",
       kWgs84 + ", ('GEM 10C', '7030', 6378137, 6356752.3142451793, 298.257223563);" +
           "CREATE UNIQUE INDEX pair ON ELLIPSOIDS (CODE, NAME);" +
           "CREATE UNIQUE INDEX some ON ELLIPSOIDS (CODE) WHERE NAME <> 'GEM 10C'",
       2,
       {},
       "row 1 (7030, WGS 84): the code 7030 is used by 2 rows, the first of them row 1\n"
       "row 2 (7030, GEM 10C): the code 7030 is used by 2 rows, the first of them row 1\n"},
      {"duplicate codes under a unique index on NAME and CODE",
       kWgs84 + ", ('GEM 10C', '7030', 6378137, 6356752.3142451793, 298.257223563);" +
           "CREATE UNIQUE INDEX pair ON ELLIPSOIDS (NAME, CODE)",
       2,
       {},
       "row 1 (7030, WGS 84): the code 7030 is used by 2 rows, the first of them row 1\n"
       "row 2 (7030, GEM 10C): the code 7030 is used by 2 rows, the first of them row 1\n"},
      {"two codes, one figure (an integer A is the same as a real one)",
       kWgs84 + ", ('Mine', 'M1', 6378137.0, 6356752.3142451793, 298.257223563), " +
           "('Mine too', 'M2', 6378137, 6356752.3142451793, 298.257223563), " +
           "('Other', 'M3', 6378137, 6356752.314140356, 298.257222101)",
       4,
       {},
       "row 1 (7030, WGS 84): note: A and INV_F are the same as those of the code M1 (row 2); 3 "
       "rows share them\n"
       "row 2 (M1, Mine): note: A and INV_F are the same as those of the code 7030 (row 1); 3 "
       "rows share them\n"
       "row 3 (M2, Mine too): note: A and INV_F are the same as those of the code 7030 (row 1); "
       "3 rows share them\n"},
      {"NULL and empty fields",
       "(NULL, ' ', 6378137, 6356752.3142451793, 298.257223563), ('X', 'X', '', NULL, "
       "298.257223563)",
       2,
       {},
       "row 1 ( , NULL): NAME is NULL\n"
       "row 1 ( , NULL): CODE is empty\n"
       "row 2 (X, X): A is empty\n"
       "row 2 (X, X): B is NULL\n"},
      {"a number that is none",
       "('X', 'X', '6378137 m', 6356752.3142451793, 298.257223563)",
       1,
       {},
       "row 1 (X, X): A is not a number: '6378137 m'\n"},
      {"blobs in A and INV_F, even blank or empty ones",
       "('X', 'X', X'20', 6356752.3142451793, X'')",
       1,
       {},
       "row 1 (X, X): A is not a number: a blob of 1 byte\n"
       "row 1 (X, X): INV_F is not a number: a blob of 0 bytes\n"},
      {"A infinite, INV_F minus infinite",
       "('X', 'X', 9e999, 6356752.3142451793, 298.257223563), ('Y', 'Y', 6378137, "
       "6356752.3142451793, -9e999)",
       2,
       {},
       "row 1 (X, X): A is not a finite number: infinity\n"
       "row 2 (Y, Y): INV_F is not a finite number: minus infinity\n"},
      {"blanks around codes",
       "('X', ' 7030', 6378137, 6356752.3142451793, 298.257223563), ('Y', 'M1 ', 6378137, "
       "6356752.3142451793, 298.257223563), ('Z', ' M2' || char(9), 6378137, "
       "6356752.3142451793, 298.257223563)",
       3,
       {},
       "row 1 ( 7030, X): the code ' 7030' has a blank before it, which Delete and Go to take "
       "as part of the code\n"
       "row 2 (M1 , Y): the code 'M1 ' has a blank after it, which Delete and Go to take as "
       "part of the code\n"
       "row 3 ( M2\\x09, Z): the code ' M2\\x09' has a blank before and after it, which Delete "
       "and Go to take as part of the code\n"
       // The three have one figure under three codes.
       "row 1 ( 7030, X): note: A and INV_F are the same as those of the code M1  (row 2); 3 "
       "rows share them\n"
       "row 2 (M1 , Y): note: A and INV_F are the same as those of the code  7030 (row 1); 3 "
       "rows share them\n"
       "row 3 ( M2\\x09, Z): note: A and INV_F are the same as those of the code  7030 (row 1); "
       "3 rows share them\n"},
      {"control bytes in a name and a code, text",
       "('Line' || char(10) || 'feed \\ ' || char(27) || '[31m', char(127) || 'C', 6378137, "
       "6356752.3142, 298.257223563)",
       1,
       {},
       "row 1 (\\x7fC, Line\\x0afeed \\\\ \\x1b[31m): B is 6356752.3142 m, but A and INV_F "
       "give 6356752.314245179 m (45.2 \u00b5m apart)\n"},
      {"control bytes in a name and a code, CSV",
       "('Line' || char(13) || char(10) || 'feed, \"q\"', 'C' || char(0) || 'D', 6378137, "
       "6356752.3142, 298.257223563)",
       1,
       {"--format", "csv"},
       "row,code,name,finding,detail\r\n"
       "1,C\\x00D,\"Line\\x0d\\x0afeed, \"\"q\"\"\",stale-b,\"B is 6356752.3142 m, but A and "
       "INV_F give 6356752.314245179 m (45.2 \u00b5m apart)\"\r\n"},
      {"C1 controls, a byte that is no UTF-8 and a bidirectional override, text",
       "('A' || char(155) || '[31m' || char(8238) || 'B', CAST(X'4D9B' AS TEXT), 6378137, "
       "6356752.3142, 298.257223563)",
       1,
       {},
       "row 1 (M\\x9b, A\\u009b[31m\\u202eB): B is 6356752.3142 m, but A and INV_F give "
       "6356752.314245179 m (45.2 \u00b5m apart)\n"},
      {"a double quote without a comma, CSV",
       "('Say \"hi\"', 'X', 6378137, 6356752.3142, 298.257223563)",
       1,
       {"--format", "csv"},
       "row,code,name,finding,detail\r\n"
       "1,X,\"Say \"\"hi\"\"\",stale-b,\"B is 6356752.3142 m, but A and INV_F give "
       "6356752.314245179 m (45.2 \u00b5m apart)\"\r\n"},
      {"fields a spreadsheet would run as formulas, CSV; numbers stay as they are",
       "('=HYPERLINK(\"http://x\";\"y\")', '-5', 6378137, 6356752.3142, 298.257223563), "
       "('@SUM(A1)', '+1-2', 6378138, 6356753.3142, 298.257223563), "
       "('-x', '+7030', 6378139, 6356754.3142, 298.257223563), "
       "(char(9) || 'tab', '1e5', 6378140, 6356755.3142, 298.257223563)",
       4,
       {"--format", "csv"},
       "row,code,name,finding,detail\r\n"
       "1,-5,\"'=HYPERLINK(\"\"http://x\"\";\"\"y\"\")\",stale-b,\"B is 6356752.3142 m, but A "
       "and INV_F give 6356752.314245179 m (45.2 \u00b5m apart)\"\r\n"
       "2,\"'+1-2\",\"'@SUM(A1)\",stale-b,\"B is 6356753.3142 m, but A and INV_F give "
       "6356753.310892369 m (3.31 mm apart)\"\r\n"
       "3,+7030,\"'-x\",stale-b,\"B is 6356754.3142 m, but A and INV_F give "
       "6356754.307539558 m (6.66 mm apart)\"\r\n"
       "4,1e5,\\x09tab,stale-b,\"B is 6356755.3142 m, but A and INV_F give 6356755.304186747 m "
       "(10 mm apart)\"\r\n"},
      {"B rounded to 0.1 mm",
       "('X', 'X', 6378137, 6356752.3142, 298.257223563)",
       1,
       {},
       "row 1 (X, X): B is 6356752.3142 m, but A and INV_F give 6356752.314245179 m "
       "(45.2 \u00b5m apart)\n"},
      {"B within 1 \u00b5m", "('X', 'X', 6378137, 6356752.3142459, 298.257223563)", 1, {}, ""},
      {"B just over 1 \u00b5m",
       "('X', 'X', 6378137, 6356752.3142462, 298.257223563)",
       1,
       {},
       "row 1 (X, X): B is 6356752.3142462 m, but A and INV_F give 6356752.314245179 m "
       "(1.02 \u00b5m apart)\n"},
      // A sphere: INV_F 0 with B equal to A is no slip, and its B is right.
      {"a sphere", "('Sphere', 'S', 6370997, 6370997, 0)", 1, {}, ""},
      // INV_F 0 with another B: no sphere, and no B derives from it.
      {"INV_F zero",
       "('X', 'X', 6378137, 6356752.3142451793, 0)",
       1,
       {},
       "row 1 (X, X): B cannot be derived from A and INV_F: Division by zero\n"
       "row 1 (X, X): INV_F is 0, outside 250 to 350 (a plausibility range, not a rule: a "
       "slipped digit?)\n"},
      {"a slipped digit in A",
       "('X', 'X', 63781370, 63567523.142451793, 298.257223563)",
       1,
       {},
       "row 1 (X, X): A is 63781370 m, outside 6,300,000 to 6,400,000 m (a plausibility range, "
       "not a rule: a slipped digit?)\n"},
      {"A in feet",
       "('X', 'X', 20925646.325, 20925646.325 - 20925646.325 / 298.257223563, 298.257223563)",
       1,
       {},
       "row 1 (X, X): A is 20925646.325 m, outside 6,300,000 to 6,400,000 m (a plausibility "
       "range, not a rule: A in feet? 20925646.325 ft is 6378137.000 m)\n"},
      {"f typed for 1/f",
       "('X', 'X', 6378137, 6378137 - 6378137 / 0.0033528106647474805, 0.0033528106647474805)",
       1,
       {},
       "row 1 (X, X): INV_F is 0.0033528106647474805, outside 250 to 350 (a plausibility range, "
       "not a rule: 1/f typed as f? 1/0.0033528106647474805 is 298.2572236)\n"},
      {"a slipped digit in INV_F",
       "('X', 'X', 6378137, 6375998.531424518, 2982.57223563)",
       1,
       {},
       "row 1 (X, X): INV_F is 2982.57223563, outside 250 to 350 (a plausibility range, not a "
       "rule: a slipped digit?)\n"},
      {"EPSG: all agree", kWgs84, 1, {"--epsg"}, ""},
      {"EPSG: name, a and 1/f differ",
       "('WGS-84', '7030', 6378173, 6356788.193546648, 298.2572236)",
       1,
       {"--epsg"},
       "row 1 (7030, WGS-84): NAME is 'WGS-84'; EPSG 7030 is 'WGS 84'\n"
       "row 1 (7030, WGS-84): A is 6378173 m; EPSG 7030 gives 6378137 m (\u0394a +36000.000 "
       "mm)\n"
       "row 1 (7030, WGS-84): INV_F is 298.2572236; EPSG 7030 gives 298.257223563 "
       "(\u0394(1/f) +3.7e-08)\n"},
      {"EPSG: a 0.2 mm off is a finding",
       "('WGS 84', '7030', 6378137.0002, " + bAt + ", 298.257223563)",
       1,
       {"--epsg"},
       "row 1 (7030, WGS 84): A is 6378137.0002 m; EPSG 7030 gives 6378137 m (\u0394a +0.200 "
       "mm)\n"},
      {"EPSG: a 0.05 mm off is within the tolerance",
       "('WGS 84', '7030', 6378136.99995, 6378136.99995 - 6378136.99995 / 298.257223563, "
       "298.257223563)",
       1,
       {"--epsg"},
       ""},
      {"EPSG: 1/f 5e-9 off is within the tolerance",
       "('WGS 84', '7030', 6378137, 6378137 - 6378137 / 298.257223568, 298.257223568)",
       1,
       {"--epsg"},
       ""},
      {"EPSG: 1/f 2e-8 off is a finding",
       "('WGS 84', '7030', 6378137, 6378137 - 6378137 / 298.257223543, 298.257223543)",
       1,
       {"--epsg"},
       "row 1 (7030, WGS 84): INV_F is 298.257223543; EPSG 7030 gives 298.257223563 "
       "(\u0394(1/f) -2e-08)\n"},
      {"EPSG: 1/f derived from a and b",
       "('Clarke 1866', '7008', 6378206.4, 6356583.799998981, 294.9786982)",
       1,
       {"--epsg"},
       "row 1 (7008, Clarke 1866): INV_F is 294.9786982; EPSG 7008 gives 294.9786982138982 "
       "(derived from its a and b) (\u0394(1/f) -1.39e-08)\n"},
      {"EPSG: a in feet, metric a to 0.1 mm",
       "('Clarke 1858', '7007', 6378293.6452, 6356617.9876711117, 294.2606763693)",
       1,
       {"--epsg"},
       ""},
      {"EPSG: a figure EPSG gives two codes, and a third code with it",
       "('GRS 1980', '7019', 6378137, 6356752.314140356, 298.257222101), ('CGCS2000', '1024', "
       "6378137, 6356752.314140356, 298.257222101), ('Mine', 'M1', 6378137, "
       "6356752.314140356, 298.257222101)",
       3,
       {"--epsg"},
       "row 3 (M1, Mine): note: A and INV_F are the same as those of the code 7019 (row 1); 3 "
       "rows share them\n"},
      {"EPSG: a name that is one of PROJ's aliases of the code, with blanks or underscores",
       "('Krasovsky 1940', '7024', 6378245, 6378245 - 6378245 / 298.3, 298.3), "
       "('WGS_1984', '7030', 6378137, 6356752.3142451793, 298.257223563), "
       "('grs 1980', '7019', 6378137, 6378137 - 6378137 / 298.257222101, 298.257222101), "
       "('Krasovsky_1940', '7022', 6378388, 6378388 - 6378388 / 297.0, 297)",
       4,
       {"--epsg"},
       // Not the name in another case, nor another code's alias.
       "row 3 (7019, grs 1980): NAME is 'grs 1980'; EPSG 7019 is 'GRS 1980'\n"
       "row 4 (7022, Krasovsky_1940): NAME is 'Krasovsky_1940'; EPSG 7022 is 'International "
       "1924'\n"},
      {"EPSG: 1/f 5e-6 off, so no figure EPSG gives the two codes",
       "('GRS 1980', '7019', 6378137, 6378137 - 6378137 / 298.257227101, 298.257227101), "
       "('CGCS2000', '1024', 6378137, 6378137 - 6378137 / 298.257227101, 298.257227101)",
       2,
       {"--epsg"},
       "row 1 (7019, GRS 1980): INV_F is 298.257227101; EPSG 7019 gives 298.257222101 "
       "(\u0394(1/f) +5e-06)\n"
       "row 2 (1024, CGCS2000): INV_F is 298.257227101; EPSG 1024 gives 298.257222101 "
       "(\u0394(1/f) +5e-06)\n"
       "row 1 (7019, GRS 1980): note: A and INV_F are the same as those of the code 1024 (row "
       "2)\n"
       "row 2 (1024, CGCS2000): note: A and INV_F are the same as those of the code 7019 (row "
       "1)\n"},
      {"EPSG: unknown and non-numeric codes",
       "('Mine', '9999', 6378137, 6356752.3142451793, 298.257223563), "
       "('Mine too', 'M1', 6378137, 6356752.3142451793, 298.25722356)",
       2,
       {"--epsg"},
       "row 1 (9999, Mine): PROJ's database has no EPSG ellipsoid 9999\n"},
  };
  for (const Case& c : cases) {
    // Names the case in the message of a failure, since all cases share the same expectations
    // below.
    SCOPED_TRACE(c.name);
    WriteTable(c.rows);
    const bool csv = Has(c.arguments, "csv");
    // Must be counted apart from the findings: notes have a place of their own in the summary and
    // do not raise the exit code.
    const std::size_t notes = NoteLines(c.output);
    // What remains after the CSV header and the notes are taken off. The case on blanks around
    // codes has 6 lines, 3 of them notes, which leaves 3 findings; the CSV case on formulas has 5
    // lines, less the header, which leaves 4. The subtraction is unsigned, so a CSV case has to
    // keep its header line in the expected output.
    const std::size_t findings = Lines(c.output) - (csv ? 1 : 0) - notes;
    const CommandResult result = Check(c.arguments);
    // In text the summary is appended to the expected lines, so a case with an empty output still
    // checks that the summary is printed. In CSV nothing may follow the records.
    EXPECT_EQ(
        result.output,
        c.output + (csv ? "" : Summary(c.rowCount, findings, Has(c.arguments, "--epsg"), notes)));
    // Follows the findings alone: the case of two codes with one figure prints three notes and
    // still has to end with 0.
    EXPECT_EQ(result.exitCode, findings == 0 ? 0 : 1);
    EXPECT_EQ(result.errors, "");
  }
}

// Rows that share a code each get one line naming the group's size and its
// first row, so the output grows with the rows, not with their square.
TEST_F(CheckTest, AGroupOfTwentyThousandRowsPrintsOneShortLineARow) {
  constexpr int kRows = 20000;
  // All rows share the code X as well as one figure. A note needs two different codes, so the
  // expected summary has 20000 findings and no notes.
  ExecSql(home.Database(),
          kTable + "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
              std::to_string(kRows) +
              ") INSERT INTO ELLIPSOIDS SELECT 'E' || i, 'X', 6378137, 6356752.3142451793, "
              "298.257223563 FROM n;");
  const CommandResult result = Check();
  EXPECT_EQ(result.exitCode, 1);
  // The rest of the line for row 1 only; other rows differ in their name, which is why the last
  // row's line is spelled out below.
  const std::string line = " (X, E1): the code X is used by 20000 rows, the first of them row 1\n";
  // On a failure only the first 300 characters are printed, not the whole output of some 20,000
  // lines.
  ASSERT_TRUE(result.output.starts_with("row 1" + line)) << result.output.substr(0, 300);
  // Row 20000 followed directly by the summary shows that the output runs to its end and that no
  // notes stand between the two.
  EXPECT_NE(
      result.output.find(
          "row 20000 (X, E20000): the code X is used by 20000 rows, the first of them row 1\n" +
          Summary(kRows, kRows, false)),
      std::string::npos);
  // One line for each row and the summary: 20001.
  EXPECT_EQ(Lines(result.output), std::size_t(kRows + 1));
  // The longest line, that of row 20000, has 81 bytes with its line end, so 100 a row leaves a
  // little room. Naming the whole group on each line would take 20000 times 20000 entries and go
  // far past it.
  EXPECT_LT(result.output.size(), std::size_t(kRows) * 100);
}

// Both files exist when the checker runs, with 49 rows in one and a single row in the other, so
// the row count in the summary tells which of them was read. The space in the file's name shows
// that the path arrives as one argument.
TEST_F(CheckTest, DatabaseNamesTheFileChecked) {
  CreateSampleDatabase(home.Database());
  const std::string other = home.File("elsewhere/other name.s3db");
  // SQLite creates a missing file but not a missing directory, so this has to come before ExecSql.
  std::filesystem::create_directories(home.File("elsewhere"));
  ExecSql(other, kTable +
                     "INSERT INTO ELLIPSOIDS VALUES ('X', 'X', 6378137, 6356752.3142, "
                     "298.257223563)");
  // With --epsg the code X brings no finding of its own, because it is not a number; the stale B
  // is the only one.
  const CommandResult result = Check({"--database", other, "--epsg"});
  EXPECT_EQ(result.output,
            "row 1 (X, X): B is 6356752.3142 m, but A and INV_F give 6356752.314245179 m (45.2 "
            "\u00b5m apart)\n" +
                Summary(1, 1, true));
  EXPECT_EQ(result.exitCode, 1);
  // The configured database is still the default one.
  EXPECT_EQ(Check({"--epsg"}).output, Summary(49, 0, true));

  // A path with an existing parent directory: there SQLite could create the file if it were opened
  // for writing with its usual flags. The last check makes sure that asking about a file does not
  // make one.
  const std::string missing = home.File("elsewhere/missing.s3db");
  const CommandResult refused = Check({"--database", missing});
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_EQ(refused.errors,
            "ellipsoid-editor-check: " + missing + ": unable to open database file\n");
  EXPECT_FALSE(std::filesystem::exists(missing));
}

// A reader and another reader do not shut each other out in SQLite, so the check gives the same
// answer as with the editor closed. The rewriting test further down meets the same editor and is
// refused.
TEST_F(CheckTest, ReadsWhileTheEditorHoldsTheFile) {
  CreateSampleDatabase(home.Database());
  RunningProgram editor({ELLIPSOID_BINARY_DIR "/ellipsoid-editor"});
  ASSERT_TRUE(editor.WaitUntilOpen(home.Database(), 20));
  // An open file is not yet a locked one. Only after this second wait does the editor really hold
  // its read, and without it the check could run too early and prove nothing.
  ASSERT_TRUE(WaitUntilAnotherConnectionReads(home.Database(), 20));
  const CommandResult result = Check({"--epsg"});
  EXPECT_EQ(result.exitCode, 0) << result.output << result.errors;
  EXPECT_EQ(result.output, Summary(49, 0, true));
}

namespace {

// The B of each row, in the table's order, as SQLite quotes it.
std::vector<SqlRow> AllRows(const std::string& path) {
  // quote() turns each number into an SQL literal, so NULL, a text and a number cannot be mistaken
  // for one another. Callers compare the whole result, which also catches a row that was added,
  // lost or moved.
  return QuerySql(path, "SELECT NAME, CODE, quote(A), quote(B), quote(INV_F) FROM ELLIPSOIDS");
}

}  // namespace

// Goes through three states of one file in order: read by the editor, locked by a writer, and
// free. The two refusals have to come first, because they are judged by the stale values still
// being there and by the copy directory still being empty.
TEST_F(CheckTest, FixStaleBRewritesEachAsTheEditorDerivesItAfterASafetyCopy) {
  CreateSampleDatabase(home.Database());
  // Taken before the damage, this is what the rewritten rows are compared with in the end.
  const auto sample = AllRows(home.Database());
  // Row 21 gets a B about 40 µm off and row 30 one a full metre off, both beyond the 1 µm allowed.
  // The added row becomes row 50, after the 49 of the sample; its INV_F of 0 leaves nothing to
  // derive B from.
  ExecSql(home.Database(),
          "UPDATE ELLIPSOIDS SET B = 6356752.3141 WHERE CODE = '7019';"
          "UPDATE ELLIPSOIDS SET B = B + 1 WHERE CODE = '7030';"
          "INSERT INTO ELLIPSOIDS VALUES ('Zero', 'Z', 6378137, 6356752.3142451793, 0);");
  // The file as the rewrite finds it. It serves three times: as the state both refusals must
  // leave, as the content of the safety copy, and as the source of the last row expected.
  const auto stale = AllRows(home.Database());
  const std::string database = home.Database();

  // Held by another program: exit 3, nothing written, no copy taken.
  {
    RunningProgram editor({ELLIPSOID_BINARY_DIR "/ellipsoid-editor"});
    ASSERT_TRUE(editor.WaitUntilOpen(database, 20));
    ASSERT_TRUE(WaitUntilAnotherConnectionReads(database, 20));
    // Read only once the editor holds the file, so that anything the editor did while opening it
    // is not put down to the checker.
    const std::string before = FileBytes(database);
    const CommandResult locked = Check({"--fix-stale-b"});
    EXPECT_EQ(locked.exitCode, 3);
    EXPECT_EQ(locked.output, "");
    EXPECT_EQ(locked.errors, "ellipsoid-editor-check: " + database +
                                 " is locked by another program: close the editor window on "
                                 "that file and try again; nothing was written\n");
    EXPECT_TRUE(FileBytes(database) == before) << "written under the editor's read";
    // A transaction that had begun to change the file would have a rollback journal beside it.
    EXPECT_FALSE(std::filesystem::exists(database + "-journal"));
    EXPECT_TRUE(home.CopyNames().empty()) << "a copy taken for a fix that was not made";
  }
  {
    // The other kind of holder: a write lock, which shuts out readers too, where the editor above
    // only reads. The path is given with --database this time.
    OtherProgramLock writer(database, OtherProgramLock::kExclusive);
    const CommandResult locked = Check({"--database", database, "--fix-stale-b"});
    EXPECT_EQ(locked.exitCode, 3) << locked.errors;
    // Had the writer begun to let go during the run, exit code 3 would not show that the lock was
    // the reason.
    EXPECT_FALSE(writer.Releasing()) << "the write lock was not held throughout";
  }
  // Stands outside the block because the exclusive lock would keep this query out as well.
  EXPECT_EQ(AllRows(database), stale);
  EXPECT_TRUE(home.CopyNames().empty());

  // Free: each stale B is set as the editor derives it, nothing else moves.
  // The row whose B cannot be derived is left as it is and named, and the
  // exit code says a finding remains.
  const std::string leftAsItIs =
      "row 50 (Z, Zero): B cannot be derived from A and INV_F: Division by zero; left as it is\n";
  // Exit code 1 although the rewrite succeeded: row 50 still has a finding, and a script that
  // looks only at the code must not take the file for settled.
  const CommandResult fixed = Check({"--fix-stale-b"});
  EXPECT_EQ(fixed.exitCode, 1) << fixed.errors;
  EXPECT_EQ(fixed.errors, "");
  // The copy's name depends on when it was taken, so it is read from the directory after the run.
  // at(0) throws if there is no copy, which ends the test instead of reading past the end.
  EXPECT_EQ(fixed.output,
            "row 21 (7019, GRS 1980): B 6356752.3141 m -> 6356752.314140356 m\n"
            "row 30 (7030, WGS 84): B 6356753.314245179 m -> 6356752.314245179 m\n" +
                leftAsItIs + "2 B values rewritten in " + database +
                "; the safety copy of the file as it was is " + home.CopyDirectory() + "/" +
                home.CopyNames().at(0) + "\n");
  // Equal to the sample row for row, so both rewritten values must match the sample's own B as
  // SQLite quotes it, not merely fall within the tolerance.
  auto expected = sample;
  expected.push_back(stale.back());  // the row whose B cannot be derived stays
  EXPECT_EQ(AllRows(database), expected);
  EXPECT_EQ(IntegrityCheck(database), "ok");

  // The copy holds the file as it was before the fix.
  const auto copies = home.CopyNames();
  // Exactly one, which also shows that neither refused run took a copy.
  ASSERT_EQ(copies.size(), 1u);
  // Compared with the stale rows, not the sample: the copy has to be made before the first change,
  // or it could not bring the old values back.
  EXPECT_EQ(AllRows(home.CopyDirectory() + "/" + copies[0]), stale);

  // The next commands: nothing left to fix, and no new copy for it.
  const CommandResult again = Check({"--fix-stale-b"});
  // Still 1 with nothing written, for the same row 50. Running the command again does not clear a
  // finding it cannot mend.
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_EQ(again.output, leftAsItIs + "No B to rewrite in " + database + "; nothing written\n");
  // The names are compared, not just their number, so a new copy that pushed out the old one would
  // be noticed.
  EXPECT_EQ(home.CopyNames(), copies);
  // An ordinary check agrees with the rewrite: rows 21 and 30 are gone from the findings, and row
  // 50 is left with two, one for its B and one for its INV_F.
  const CommandResult check = Check({"--epsg"});
  EXPECT_EQ(check.output,
            "row 50 (Z, Zero): B cannot be derived from A and INV_F: Division by zero\n"
            "row 50 (Z, Zero): INV_F is 0, outside 250 to 350 (a plausibility range, not a rule: "
            "a slipped digit?)\n" +
                Summary(50, 2, true));
}

// The stale B values are rewritten in one transaction: a trigger refusing the
// second change leaves the first undone too.
TEST_F(CheckTest, FixStaleBIsAllOrNothing) {
  CreateSampleDatabase(home.Database());
  // The order of the statements counts, as the trigger would refuse the first UPDATE too.
  // RAISE(ABORT) undoes only the statement that met it and leaves the transaction open, so the
  // change to 7019, which stands earlier in the table, disappears only if the program rolls back.
  ExecSql(home.Database(),
          "UPDATE ELLIPSOIDS SET B = B + 1 WHERE CODE IN ('7019', '7030');"
          "CREATE TRIGGER refuse BEFORE UPDATE ON ELLIPSOIDS WHEN OLD.CODE = '7030'"
          " BEGIN SELECT RAISE(ABORT, 'not 7030'); END;");
  const auto before = AllRows(home.Database());
  const CommandResult refused = Check({"--fix-stale-b"});
  EXPECT_EQ(refused.exitCode, 2);
  // The change to 7019 must not be announced, since it did not last.
  EXPECT_EQ(refused.output, "");
  // The trigger's own text reaches the user behind the file's name, which shows that the run got
  // as far as the update and was stopped there.
  EXPECT_EQ(refused.errors, "ellipsoid-editor-check: " + home.Database() + ": not 7030\n");
  EXPECT_EQ(AllRows(home.Database()), before);
  // A journal left here would mean the transaction was abandoned, not rolled back.
  EXPECT_FALSE(std::filesystem::exists(home.Database() + "-journal"));
}

// No fix without a copy of the file as it was: a file where the copy
// directory belongs stops it.
TEST_F(CheckTest, FixStaleBWritesNothingWithoutASafetyCopy) {
  CreateSampleDatabase(home.Database());
  ExecSql(home.Database(), "UPDATE ELLIPSOIDS SET B = B + 1 WHERE CODE = '7030'");
  const auto before = AllRows(home.Database());
  // The copy directory lies below this path, and no directory can be made below a plain file. The
  // stream is a temporary, so the file is written and closed by the end of the statement.
  std::ofstream(home.File("state")) << "not a directory";
  const CommandResult refused = Check({"--fix-stale-b"});
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_EQ(refused.output, "");
  // Only the beginning is compared; the reason that follows it is left open.
  EXPECT_TRUE(
      refused.errors.starts_with("ellipsoid-editor-check: no safety copy taken, nothing written: "))
      << refused.errors;
  EXPECT_EQ(AllRows(home.Database()), before);

  // With the directory free, the same command goes through.
  std::filesystem::remove(home.File("state"));
  // Code 0 this time, unlike the test with the row Zero: the one stale B was the only finding, so
  // none remains.
  EXPECT_EQ(Check({"--fix-stale-b"}).exitCode, 0);
  EXPECT_EQ(home.CopyNames().size(), 1u);
}

// Cases fall into two groups: files or databases that cannot be read, and arguments that do not go
// together. In both, output stays empty and the message goes to errors alone, so a script reading
// the output never takes an error for a result.
TEST_F(CheckTest, ErrorsEndWithExitCodeTwoAndCreateNothing) {
  struct Case {
    std::string name;
    // Runs after the old database is removed and before the checker starts, so it decides what the
    // program finds there. An empty one leaves no file at all.
    std::function<void()> prepare;
    std::vector<std::string> arguments;
    std::string errors;
  };
  const std::string database = home.Database();
  const std::string usage =
      "ellipsoid-editor-check: expects [--database FILE] [--epsg] [--format text|csv], or "
      "[--database FILE] --fix-stale-b [--epsg] [--dry-run] [--code CODE]...\n"
      "Usage: ellipsoid-editor-check [--database FILE] [--epsg] [--format text|csv]\n";
  // An empty file is a valid SQLite database without tables, so it fails on the missing table;
  // 1000 letters x do not start with SQLite's header, so that file fails as no database. The usage
  // cases write no file, yet expect the usage text and not "unable to open", which shows that
  // arguments are judged before the file is opened.
  const std::vector<Case> cases = {
      {"no database",
       [] {},
       {},
       "ellipsoid-editor-check: " + database + ": unable to open database file\n"},
      {"no database to fix",
       [] {},
       {"--fix-stale-b"},
       "ellipsoid-editor-check: " + database + ": unable to open database file\n"},
      {"an empty file",
       [&] { std::ofstream{database}; },
       {},
       "ellipsoid-editor-check: " + database + ": no such table: ELLIPSOIDS\n"},
      {"not a database",
       [&] { std::ofstream{database} << std::string(1000, 'x'); },
       {},
       "ellipsoid-editor-check: " + database + ": file is not a database\n"},
      {"PROJ's database missing",
       [&] {
         // A good database is needed here, or the checker could fail on that instead of on PROJ's.
         CreateSampleDatabase(database);
         // PROJ releases differ in which of the two variables they read, so both are set. The
         // checker inherits them from this process.
         setenv("PROJ_DATA", "/nonexistent", 1);
         setenv("PROJ_LIB", "/nonexistent", 1);
       },
       {"--epsg"},
       "ellipsoid-editor-check: PROJ's database (proj.db) cannot be found or read\n"},
      {"an unknown format", [] {}, {"--format", "json"}, usage},
      {"a fix with a format", [] {}, {"--fix-stale-b", "--format", "csv"}, usage},
      {"a dry run without a fix", [] {}, {"--dry-run"}, usage},
      {"a code without a fix", [] {}, {"--code", "7030"}, usage},
      {"--database without a file", [] {}, {"--database"}, usage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(database);
    c.prepare();
    // Noted after prepare() and not before, as some cases create the file themselves. The
    // comparison at the end then holds for both kinds: a missing file stays missing and an
    // existing one stays in place.
    const bool existed = std::filesystem::exists(database);
    const CommandResult result = Check(c.arguments);
    // Both belong to the whole test process, so they are cleared after each run; otherwise later
    // checks with --epsg would not find PROJ's database.
    unsetenv("PROJ_DATA");
    unsetenv("PROJ_LIB");
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.errors, c.errors);
    EXPECT_EQ(std::filesystem::exists(database), existed);
  }
}

// Uses no fixture, because these two options are answered without a database.
TEST(CheckProgram, AnswersHelpAndVersion) {
  const CommandResult help = RunCommand({kCheck, "--help"});
  EXPECT_EQ(help.exitCode, 0);
  // Pins the first line only, so the rest of the help can change without touching this test.
  EXPECT_TRUE(help.output.starts_with(
      "Usage: ellipsoid-editor-check [--database FILE] [--epsg] [--format text|csv]\n"));
  const CommandResult version = RunCommand({kCheck, "--version"});
  EXPECT_EQ(version.exitCode, 0);
  // ELLIPSOID_VERSION is joined to the text when the test is compiled, so test and program have to
  // come from the same build settings.
  EXPECT_EQ(version.output, "ellipsoid-editor-check " ELLIPSOID_VERSION "\n");
}
