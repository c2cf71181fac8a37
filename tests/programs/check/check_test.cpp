// ellipsoid-editor-check through its command line on the configured
// database in a temporary home: the sample comes out clean with and without
// --epsg; crafted tables give each finding; errors end with exit code 2.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "support/database_file.h"
#include "support/program.h"
#include "support/user_home.h"

namespace {

const std::string kCheck = ELLIPSOID_BINARY_DIR "/ellipsoid-editor-check";

// The sample's table without its primary key, as another tool may write one.
const std::string kTable =
    "CREATE TABLE ELLIPSOIDS (NAME VARCHAR(50), CODE VARCHAR(8), A DOUBLE, B DOUBLE, INV_F "
    "DOUBLE);";
// WGS 84 as the editor writes it.
const std::string kWgs84 = "('WGS 84', '7030', 6378137, 6356752.3142451793, 298.257223563)";

CommandResult Check(std::vector<std::string> arguments = {}) {
  arguments.insert(arguments.begin(), kCheck);
  return RunCommand(arguments);
}

class CheckTest : public ::testing::Test {
 protected:
  void WriteTable(const std::string& rows) {
    std::filesystem::remove(home.Database());
    ExecSql(home.Database(), kTable + "INSERT INTO ELLIPSOIDS VALUES " + rows);
  }

  UserHome home;
};

}  // namespace

TEST_F(CheckTest, TheSampleIsClean) {
  CreateSampleDatabase(home.Database());
  const std::string before = FileBytes(home.Database());
  for (const auto& arguments : std::vector<std::vector<std::string>>{
           {}, {"--epsg"}, {"--format", "text"}, {"--epsg", "--format", "csv"}}) {
    const CommandResult result = Check(arguments);
    EXPECT_EQ(result.exitCode, 0) << result.output << result.errors;
    EXPECT_EQ(result.output, arguments.size() == 3 ? "row,code,name,finding,detail\r\n" : "");
    EXPECT_EQ(result.errors, "");
  }
  EXPECT_TRUE(FileBytes(home.Database()) == before) << "the check wrote";
  EXPECT_EQ(
      std::distance(std::filesystem::directory_iterator(home.File("data/ellipsoid-editor")), {}), 1)
      << "the check left a file beside the database";
}

TEST_F(CheckTest, EachFindingOnCraftedRows) {
  struct Case {
    std::string name;
    std::string rows;
    std::vector<std::string> arguments;
    std::string output;
  };
  const std::vector<Case> cases = {
      {"duplicate codes",
       kWgs84 + ", ('GEM 10C', '7030', 6378137, 6356752.3142451793, 298.257223563)",
       {},
       "row 1 (7030, WGS 84): the code 7030 is used by 2 rows: 1, 2\n"
       "row 2 (7030, GEM 10C): the code 7030 is used by 2 rows: 1, 2\n"},
      {"NULL and empty fields",
       "(NULL, ' ', 6378137, 6356752.3142451793, 298.257223563), ('X', 'X', '', NULL, "
       "298.257223563)",
       {},
       "row 1 ( , NULL): NAME is NULL\n"
       "row 1 ( , NULL): CODE is empty\n"
       "row 2 (X, X): A is empty\n"
       "row 2 (X, X): B is NULL\n"},
      {"a number that is none",
       "('X', 'X', '6378137 m', 6356752.3142451793, 298.257223563)",
       {},
       "row 1 (X, X): A is not a number: '6378137 m'\n"},
      {"B rounded to 0.1 mm",
       "('X', 'X', 6378137, 6356752.3142, 298.257223563)",
       {},
       "row 1 (X, X): B is 6356752.3142 m, but A and INV_F give 6356752.314245179 m "
       "(45.2 \u00b5m apart)\n"},
      {"B within 1 \u00b5m", "('X', 'X', 6378137, 6356752.3142459, 298.257223563)", {}, ""},
      {"B just over 1 \u00b5m",
       "('X', 'X', 6378137, 6356752.3142462, 298.257223563)",
       {},
       "row 1 (X, X): B is 6356752.3142462 m, but A and INV_F give 6356752.314245179 m "
       "(1.02 \u00b5m apart)\n"},
      {"INV_F zero",
       "('X', 'X', 6378137, 6378137, 0)",
       {},
       "row 1 (X, X): B cannot be derived from A and INV_F: Division by zero\n"
       "row 1 (X, X): INV_F is 0, outside 250 to 350 (a plausibility range, not a rule: a "
       "slipped digit?)\n"},
      {"a slipped digit in A",
       "('X', 'X', 63781370, 63567523.142451793, 298.257223563)",
       {},
       "row 1 (X, X): A is 63781370 m, outside 6,300,000 to 6,400,000 m (a plausibility range, "
       "not a rule: a slipped digit?)\n"},
      {"a slipped digit in INV_F",
       "('X', 'X', 6378137, 6375998.531424518, 2982.57223563)",
       {},
       "row 1 (X, X): INV_F is 2982.57223563, outside 250 to 350 (a plausibility range, not a "
       "rule: a slipped digit?)\n"},
      {"EPSG: all agree", kWgs84, {"--epsg"}, ""},
      {"EPSG: name, a and 1/f differ",
       "('WGS-84', '7030', 6378173, 6356788.193546648, 298.2572236)",
       {"--epsg"},
       "row 1 (7030, WGS-84): NAME is 'WGS-84'; EPSG 7030 is 'WGS 84'\n"
       "row 1 (7030, WGS-84): A is 6378173 m; EPSG 7030 gives 6378137 m\n"
       "row 1 (7030, WGS-84): INV_F is 298.2572236; EPSG 7030 gives 298.257223563\n"},
      {"EPSG: 1/f derived from a and b",
       "('Clarke 1866', '7008', 6378206.4, 6356583.799998981, 294.9786982)",
       {"--epsg"},
       "row 1 (7008, Clarke 1866): INV_F is 294.9786982; EPSG 7008 gives 294.9786982138982 "
       "(derived from its a and b)\n"},
      {"EPSG: a in feet, metric a to 0.1 mm",
       "('Clarke 1858', '7007', 6378293.6452, 6356617.9876711117, 294.2606763693)",
       {"--epsg"},
       ""},
      {"EPSG: unknown and non-numeric codes",
       "('Mine', '9999', 6378137, 6356752.3142451793, 298.257223563), "
       "('Mine too', 'M1', 6378137, 6356752.3142451793, 298.257223563)",
       {"--epsg"},
       "row 1 (9999, Mine): PROJ's database has no EPSG ellipsoid 9999\n"},
      {"CSV",
       "('Com,ma \"q\"', 'X', 6378137, 6356752.3142, 298.257223563)",
       {"--format", "csv"},
       "row,code,name,finding,detail\r\n"
       "1,X,\"Com,ma \"\"q\"\"\",stale-b,\"B is 6356752.3142 m, but A and INV_F give "
       "6356752.314245179 m (45.2 \u00b5m apart)\"\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteTable(c.rows);
    const CommandResult result = Check(c.arguments);
    EXPECT_EQ(result.output, c.output);
    EXPECT_EQ(result.exitCode, c.output.empty() ? 0 : 1);
    EXPECT_EQ(result.errors, "");
  }
}

TEST_F(CheckTest, ReadsWhileTheEditorHoldsTheFile) {
  CreateSampleDatabase(home.Database());
  RunningProgram editor({ELLIPSOID_BINARY_DIR "/ellipsoid-editor"});
  ASSERT_TRUE(editor.WaitUntilOpen(home.Database(), 20));
  ASSERT_TRUE(WaitUntilAnotherConnectionReads(home.Database(), 20));
  const CommandResult result = Check({"--epsg"});
  EXPECT_EQ(result.exitCode, 0) << result.output << result.errors;
  EXPECT_EQ(result.output, "");
}

TEST_F(CheckTest, ErrorsEndWithExitCodeTwoAndCreateNothing) {
  struct Case {
    std::string name;
    std::function<void()> prepare;
    std::vector<std::string> arguments;
    std::string errors;
  };
  const std::string database = home.Database();
  const std::vector<Case> cases = {
      {"no database",
       [] {},
       {},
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
         CreateSampleDatabase(database);
         setenv("PROJ_DATA", "/nonexistent", 1);
         setenv("PROJ_LIB", "/nonexistent", 1);
       },
       {"--epsg"},
       "ellipsoid-editor-check: PROJ's database (proj.db) cannot be found or read\n"},
      {"an unknown format",
       [] {},
       {"--format", "json"},
       "ellipsoid-editor-check: expects [--epsg] [--format text|csv]\n"
       "Usage: ellipsoid-editor-check [--epsg] [--format text|csv]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(database);
    c.prepare();
    const bool existed = std::filesystem::exists(database);
    const CommandResult result = Check(c.arguments);
    unsetenv("PROJ_DATA");
    unsetenv("PROJ_LIB");
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.errors, c.errors);
    EXPECT_EQ(std::filesystem::exists(database), existed);
  }
}

TEST(CheckProgram, AnswersHelpAndVersion) {
  const CommandResult help = RunCommand({kCheck, "--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(
      help.output.starts_with("Usage: ellipsoid-editor-check [--epsg] [--format text|csv]\n"));
  const CommandResult version = RunCommand({kCheck, "--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.output, "ellipsoid-editor-check " ELLIPSOID_VERSION "\n");
}
