// ellipsoid-editor-export through its command line on real files in a
// temporary home, read by PROJ's own clients: the PROJ database through
// PROJ_AUX_DB by projinfo and by pyproj, the doubles compared bit for bit
// with the table; the rows that cannot be an ellipsoid named and left out;
// an existing output kept without --force; PROJ's own authorities refused;
// CSV and WKT as other tools read them; the database never written, also
// while another program holds it.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "programs/export/exported_rows.h"
#include "support/database_file.h"
#include "support/other_program.h"
#include "support/program.h"
#include "support/user_home.h"

namespace {

// A real table: no primary key, a non-ASCII name, a code that is no number,
// doubles that need 17 digits, identical rows, and rows no tool can take.
const std::string kTable =
    "CREATE TABLE ELLIPSOIDS (NAME VARCHAR(50), CODE VARCHAR(8), A DOUBLE, B DOUBLE, INV_F "
    "DOUBLE);"
    "INSERT INTO ELLIPSOIDS VALUES "
    "('WGS 84', '7030', 6378137, 6356752.3142451793, 298.257223563),"                   // row 1
    "('Ελλειψοειδές «Süd», \"B\"', 'X-1', 6378137.0000000019, 0, 298.25722356300011),"  // 2
    "('Clarke 1866', '7008', '6378206.4 m', 6356583.8, 294.978698213898),"              // 3
    "('Mars', 'M', 3396190, 3376200, 169.894447223612),"                                // 4
    "('Twin', '9001', 6378388, 6356911.946, 297),"                                      // 5
    "('Twin', '9001', 6378388, 6356911.946, 297),"                                      // 6
    "('No code', '', 6378160, 6356774.719, 298.25),"                                    // 7
    "(NULL, '7022', 6378388, 6356911.946, 297),"                                        // 8
    "('Krassowsky 1940', '7024', 6378245, 6356863.0188, 298.3),"                        // 9
    "('Bessel 1841', ' 7004', 6377397.155, 6356078.963, 299.1528128);";                 // 10

// Rows 1, 2 and 9: the ones that can be ellipsoids.
std::vector<ExportedRow> Exportable(const std::string& database) {
  // The table has no primary key, so SQLite's implicit rowid numbers the rows in order of
  // insertion, from 1 to 10, which is also the row number in the export's messages. The result
  // comes in the order 7030, X-1, 7024. The columns are asked for as code, name, A, INV_F, the
  // same order in which the tests query PROJ's table, so that both results fill the same fields of
  // ExportedRow.
  return SelectedRows(
      database,
      "SELECT CODE, NAME, A, INV_F FROM ELLIPSOIDS WHERE rowid IN (1, 2, 9) ORDER BY "
      "rowid");
}

// Serves two ends: it predicts the text projinfo prints and it shows which doubles 15 digits
// cannot carry. "%.15g" drops trailing zeros, so 6378137.0000000019 comes out as "6378137", which
// reads back as another double.
std::string Digits15(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.15g", value);
  return text;
}

// The arguments are taken by value, so putting the program in front leaves the caller's list as it
// was. Without --database among them, the run reads the database of the temporary home.
CommandResult Export(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), kExport);
  return RunCommand(arguments);
}

// GoogleTest builds a new fixture for each test, so each starts from its own home and the ten rows
// of kTable, and may change the table or leave files without touching the next test.
class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override { ExecSql(home.Database(), kTable); }
  // Gives a path in the top directory of the home, without making the file. The database lies in a
  // directory further down, so outputs and their temporary files can be listed apart from it.
  std::string Output(const std::string& name) const { return home.File(name); }

  UserHome home;
};

}  // namespace

// The same rows are followed by three routes: straight from the file through SQLite, through
// pyproj, and through projinfo. Exit code 1 stands for a file that was written while some rows
// were left out; 0 means that every row went out, 2 that the run was refused or failed, 3 that the
// database was locked.
TEST_F(ExportTest, ProjReadsEveryExportableRowAsTheFileHoldsItAndNoneOfTheOthers) {
  // Taken before the run and compared as whole bytes afterwards, so a changed header or page would
  // show even if the rows stayed the same.
  const std::string before = FileBytes(home.Database());
  const std::string aux = Output("acme.db");
  const CommandResult result =
      Export({"--format", "proj-db", "--authority", "ACME", "--output", aux});
  EXPECT_EQ(result.exitCode, 1) << result.errors;
  EXPECT_EQ(result.output, "3 ellipsoids written to " + aux + " as ACME:CODE; 7 left out\n");
  // The messages come in row order and the whole text is compared, so an extra or missing line
  // fails. Of two rows with one code neither is preferred: rows 5 and 6 are identical, yet each is
  // left out and names the other. Three written and seven left out make up the ten rows.
  EXPECT_EQ(result.errors,
            "ellipsoid-editor-export: row 3 (7008, Clarke 1866) left out: A is not a number: "
            "'6378206.4 m'\n"
            "ellipsoid-editor-export: row 4 (M, Mars) left out: A 3396190 lies outside the "
            "plausible 6300000 to 6400000 m\n"
            "ellipsoid-editor-export: row 5 (9001, Twin) left out: the code is also that of row 6 "
            "(Twin)\n"
            "ellipsoid-editor-export: row 6 (9001, Twin) left out: the code is also that of row 5 "
            "(Twin)\n"
            "ellipsoid-editor-export: row 7 (, No code) left out: an empty code\n"
            "ellipsoid-editor-export: row 8 (7022, NULL) left out: the name is NULL\n"
            "ellipsoid-editor-export: row 10 ( 7004, Bessel 1841) left out: blanks before or "
            "after the code\n");
  EXPECT_TRUE(FileBytes(home.Database()) == before) << "the export wrote to the database";

  // Read from the table after the export, so the expected values are the doubles SQLite holds and
  // not literals repeated here.
  const std::vector<ExportedRow> rows = Exportable(home.Database());
  // The loops below would pass without checking anything if this list were empty, so the test
  // stops here on a wrong count.
  ASSERT_EQ(rows.size(), 3u);
  // The file holds every double to the last bit.
  for (const ExportedRow& row : rows) {
    const std::vector<ExportedRow> held = SelectedRows(
        aux,
        "SELECT code, name, semi_major_axis, inv_flattening FROM ellipsoid WHERE auth_name "
        "= 'ACME' AND code = '" +
            row.code + "'");
    // held[0] is read next, so the test must stop when the code is not found. A count of 2 would
    // mean that the same code was written twice.
    ASSERT_EQ(held.size(), 1u) << row.code;
    EXPECT_EQ(held[0].name, row.name);
    // Bytes are compared because a tolerant comparison would miss the loss this test looks for: A
    // of row 2 lies two representable steps above 6378137, and EXPECT_DOUBLE_EQ accepts a distance
    // of four.
    EXPECT_EQ(DoubleBytes(held[0].a), DoubleBytes(row.a));
    EXPECT_EQ(DoubleBytes(held[0].invF), DoubleBytes(row.invF));
  }
  // pyproj, as a geodesist's script reads it: every double arrives to the
  // last bit, also those of row 2, which need 17 digits (PROJ reads a REAL
  // of its databases as SQLite's 15-digit text).
  std::string script = "import pyproj, struct\nb = lambda x: struct.pack('<d', x).hex()\n";
  // One lookup per row goes into a single script, so Python starts once. The code stands between
  // single quotes without escaping, which works because 7030, X-1 and 7024 hold no quote. The name
  // is not put into the script; it comes back from PROJ.
  for (const ExportedRow& row : rows)
    script += "e = pyproj.crs.Ellipsoid.from_authority('ACME', '" + row.code +
              "')\nprint(e.name, b(e.semi_major_metre), b(e.inverse_flattening), "
              "sep='|')\n";
  // PROJ lists the authority and its codes beside its own only when the
  // file has all of proj.db's schema.
  script +=
      "print('ACME' in pyproj.database.get_authorities(), "
      "sorted(pyproj.database.get_codes('ACME', 'ELLIPSOID')))\n";
  const CommandResult pyproj = WithAuxDb(aux, {"/usr/bin/python3", "-c", script});
  // On a failed lookup Python ends with a traceback; stopping here shows that text instead of a
  // long mismatch of outputs.
  ASSERT_EQ(pyproj.exitCode, 0) << pyproj.errors;
  std::string expected;
  for (const ExportedRow& row : rows) {
    // Checks the test data itself: X-1 must be a row whose doubles change at 15 digits, and the
    // other two must not. If someone rounded row 2 to 6378137, the comparison with pyproj would
    // still pass but would prove nothing about the last bits.
    const bool needs17 = row.code == "X-1";
    EXPECT_EQ(std::strtod(Digits15(row.a).c_str(), nullptr) != row.a, needs17) << row.code;
    EXPECT_EQ(std::strtod(Digits15(row.invF).c_str(), nullptr) != row.invF, needs17) << row.code;
    // DoubleBytes has to give the same text as the script's struct.pack('<d', x).hex(), that is,
    // the little-endian bytes in hexadecimal. The lines are joined in the order in which the
    // script prints them.
    expected += row.name + "|" + DoubleBytes(row.a) + "|" + DoubleBytes(row.invF) + "\n";
  }
  // Python sorts the codes as text, digits before letters, so 7024 comes first here although its
  // row is the last of the three in the table.
  expected += "True ['7024', '7030', 'X-1']\n";
  EXPECT_EQ(pyproj.output, expected);

  // projinfo, which prints 15 significant digits, finds each by its code.
  for (const ExportedRow& row : rows) {
    const CommandResult projinfo =
        WithAuxDb(aux, {kProjinfo, "-k", "ellipsoid", "-o", "WKT2:2019", "-q", "ACME:" + row.code});
    EXPECT_EQ(projinfo.exitCode, 0) << projinfo.errors;
    // WKT2 allows an ID's code as a bare number or as quoted text. X-1 is no number, so it is the
    // one expected in quotes.
    const std::string id = row.code == "X-1" ? "\"X-1\"" : row.code;
    // WKT writes a quote inside a quoted text twice: the name of row 2, which ends in "B", is
    // expected to end in ""B"", followed by the quote that closes the text.
    std::string name;  // as WKT quotes it
    for (char c : row.name) {
      name += c;
      if (c == '"') name += '"';
    }
    // For X-1 the line shows 6378137 and 298.257223563, the same numbers as for 7030, because
    // projinfo's 15 digits hide the difference. The exact values are therefore checked through
    // pyproj above.
    EXPECT_EQ(projinfo.output,
              "ELLIPSOID[\"" + name + "\"," + Digits15(row.a) + "," + Digits15(row.invF) +
                  ",\n    LENGTHUNIT[\"metre\",1],\n    ID[\"ACME\"," + id + "]]\n");
  }
  // The rows left out are not there; EPSG's own still are.
  for (const std::string code : {"7008", "M", "9001", "7022", "7004", " 7004"}) {
    // Row 10 is asked for both as "7004" and as " 7004", so that neither a trimmed code nor the
    // stored one could have slipped in. One lookup of 9001 covers both Twin rows. Row 7 has an
    // empty code and cannot be asked for this way.
    const CommandResult missing =
        WithAuxDb(aux, {kProjinfo, "-k", "ellipsoid", "-q", "-o", "PROJ", "ACME:" + code});
    EXPECT_NE(missing.exitCode, 0) << code << " was exported: " << missing.output;
  }
  // An auxiliary database is used in addition to proj.db, so a lookup under EPSG has to work with
  // the exported file in place.
  const CommandResult epsg =
      WithAuxDb(aux, {kProjinfo, "-k", "ellipsoid", "-q", "-o", "WKT2:2019", "EPSG:7030"});
  EXPECT_NE(epsg.output.find("WGS 84"), std::string::npos) << epsg.output << epsg.errors;
}

TEST_F(ExportTest, AnExistingOutputIsReplacedOnlyWithForceAndPROJsAuthoritiesAreRefused) {
  const std::string aux = Output("acme.db");
  { std::ofstream(aux) << "the user's own file"; }
  // Every run made here asks for the same format and the same output, so the cases differ just in
  // the authority and in the flags added at the end.
  const auto run = [&](std::vector<std::string> extra, const std::string& authority) {
    std::vector<std::string> arguments = {"--format", "proj-db",  "--authority",
                                          authority,  "--output", aux};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return Export(arguments);
  };
  CommandResult kept = run({}, "ACME");
  EXPECT_EQ(kept.exitCode, 2);
  EXPECT_EQ(kept.errors, "ellipsoid-editor-export: " + aux + " exists; --force replaces it\n");
  EXPECT_EQ(FileBytes(aux), "the user's own file");

  // projinfo takes "-:7030" for an option, and AUTHORITY:CODE needs a plain
  // name of letters, digits and "_".
  for (const std::string authority :
       {"EPSG", "esri", "IGNF", "PROJ", "AC:ME", "", "-", "-x", "A-B", "A.B", "A B"}) {
    SCOPED_TRACE(authority);
    // --force is given on purpose: without it the existing output alone would end the run with 2,
    // and the authority would not be put to the test. "esri" in the list shows that case does not
    // matter when PROJ's names are compared.
    const CommandResult refused = run({"--force"}, authority);
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.errors.find("authority"), std::string::npos) << refused.errors;
    EXPECT_EQ(FileBytes(aux), "the user's own file");
  }

  // The name holds an escape byte that a terminal would act on. The message must show it as the
  // four printable characters \x1b; the doubled backslash in the expected literal stands for one
  // backslash.
  const CommandResult wkt = Export({"--format", "wkt", "--authority", "-\x1b[2J"});
  EXPECT_EQ(wkt.exitCode, 2);
  EXPECT_EQ(wkt.output, "");
  EXPECT_EQ(wkt.errors,
            "ellipsoid-editor-export: the authority name '-\\x1b[2J' may hold only letters, "
            "digits and '_'\n");

  // A run that fails once it has begun to write leaves the old file.
  const CommandResult failed = Export(
      {"--database", home.File("absent.s3db"), "--format", "csv", "--output", aux, "--force"});
  // The named database does not exist, so the run fails after its arguments were accepted. --force
  // is there so that the existing output cannot be the reason for the 2.
  EXPECT_EQ(failed.exitCode, 2);
  EXPECT_EQ(FileBytes(aux), "the user's own file");

  // Seven rows are left out as before, hence 1 and not 0 although the output was replaced.
  const CommandResult replaced = run({"--force"}, "ACME");
  EXPECT_EQ(replaced.exitCode, 1) << replaced.errors;
  // The old content was plain text and no database, so a query that answers shows that the file
  // was replaced as a whole.
  EXPECT_EQ(
      QueryValue(aux, "SELECT name FROM ellipsoid WHERE auth_name = 'ACME' AND code = '7024'"),
      "Krassowsky 1940");
  // Nothing of the run is left beside the output.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(home.Path()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  // "data" and "runtime" belong to the home itself. A directory listing includes names that begin
  // with a dot, so a temporary file would appear here, and so would an absent.s3db made by the
  // failed run.
  EXPECT_EQ(names, (std::vector<std::string>{"acme.db", "data", "runtime"}));
}

// The export needs just to read, which SQLite allows beside another reader, so the run ends as it
// would with nobody else there: 1, for the rows left out.
TEST_F(ExportTest, WhileAnotherProgramReadsTheFileTheExportReadsItAndWritesNothingToIt) {
  const std::string before = FileBytes(home.Database());
  OtherProgramLock editor(home.Database());
  const CommandResult result = Export({"--format", "wkt", "--authority", "ACME"});
  EXPECT_EQ(result.exitCode, 1) << result.errors;
  EXPECT_EQ(FileBytes(home.Database()), before);
  // Each line is a WKT2 ellipsoid that PROJ reads back as the row.
  std::istringstream lines(result.output);
  // One line has to hold one whole ellipsoid for this loop to work, so each line can be handed to
  // projinfo as a complete definition.
  std::string line;
  std::vector<std::string> read;
  while (std::getline(lines, line)) {
    // Run without the auxiliary database, so what projinfo answers about these rows comes from the
    // text of the line and not from a lookup of ACME.
    const CommandResult projinfo = RunCommand({kProjinfo, "-o", "PROJJSON", "-q", line});
    EXPECT_EQ(projinfo.exitCode, 0) << line << projinfo.errors;
    read.push_back(projinfo.output);
  }
  // The indexes below rely on three lines in table order: read[1] is row 2 and read[2] is row 9.
  ASSERT_EQ(read.size(), 3u) << result.output;
  EXPECT_NE(read[1].find("\"code\": \"X-1\""), std::string::npos) << read[1];
  EXPECT_NE(read[2].find("\"name\": \"Krassowsky 1940\""), std::string::npos) << read[2];
  EXPECT_EQ(result.output.substr(0, result.output.find('\n')),
            "ELLIPSOID[\"WGS 84\",6378137,298.257223563,LENGTHUNIT[\"metre\",1],ID[\"ACME\","
            "7030]]");
}

TEST_F(ExportTest, WhileAnotherProgramWritesTheFileTheExportEndsWith3AndMakesNothing) {
  const std::string aux = Output("acme.db");
  {
    // The lock lives as long as this inner block. The checks for leftover files run while it is
    // still held; the run after the block must find the database free.
    OtherProgramLock writer(home.Database(), OtherProgramLock::kExclusive);
    const CommandResult locked =
        Export({"--format", "proj-db", "--authority", "ACME", "--output", aux});
    // A code of its own lets a script tell "try again later" from the 2 of a wrong call or a
    // failure.
    EXPECT_EQ(locked.exitCode, 3);
    EXPECT_EQ(locked.errors, "ellipsoid-editor-export: " + home.Database() +
                                 " is locked by another program writing it; try again when it "
                                 "is done; nothing was written\n");
    EXPECT_FALSE(std::filesystem::exists(aux));
    // The two entries are the home's own directories, "data" and "runtime", so a third would be a
    // leftover, also one whose name begins with a dot.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.Path()), {}), 2)
        << "the export left a file beside its output";
  }
  // The next command, once the writer is done.
  EXPECT_EQ(Export({"--format", "proj-db", "--authority", "ACME", "--output", aux}).exitCode, 1);
  EXPECT_TRUE(std::filesystem::exists(aux));
}

// CSV has no demands of its own on a row, so the seven rows that PROJ cannot take are written too
// and the exit code is 0.
TEST_F(ExportTest, CsvHoldsEveryRowAsStoredWithQuotesOnlyWhereNeeded) {
  const CommandResult result = Export({"--format", "csv"});
  EXPECT_EQ(result.exitCode, 0) << result.errors;
  // The expected text fixes several rules. NULL is an empty field while an empty text is "", so
  // rows 7 and 8 stay distinguishable. Quotes appear around a comma, a quote or a leading blank.
  // Doubles have as many digits as they need to read back unchanged: 6378137.0000000019 becomes
  // 6378137.000000002, and 6378137 has no decimal point. The text '6378206.4 m' stays whole, since
  // SQLite keeps text in a DOUBLE column when it does not read as a number.
  EXPECT_EQ(result.output,
            "NAME,CODE,A,B,INV_F\r\n"
            "WGS 84,7030,6378137,6356752.314245179,298.257223563\r\n"
            "\"Ελλειψοειδές «Süd», \"\"B\"\"\",X-1,6378137.000000002,0,298.2572235630001\r\n"
            "Clarke 1866,7008,6378206.4 m,6356583.8,294.978698213898\r\n"
            "Mars,M,3396190,3376200,169.894447223612\r\n"
            "Twin,9001,6378388,6356911.946,297\r\n"
            "Twin,9001,6378388,6356911.946,297\r\n"
            "No code,\"\",6378160,6356774.719,298.25\r\n"
            ",7022,6378388,6356911.946,297\r\n"
            "Krassowsky 1940,7024,6378245,6356863.0188,298.3\r\n"
            "Bessel 1841,\" 7004\",6377397.155,6356078.963,299.1528128\r\n");
  EXPECT_EQ(result.errors, "");
}

TEST_F(ExportTest, WrongArgumentsAndAMissingDatabaseEndWith2AndMakeNothing) {
  const std::string aux = Output("acme.db");
  // This line closes the message of a wrong call and opens the help text, so both are checked
  // against the one string.
  const std::string usage =
      "Usage: ellipsoid-editor-export [--database FILE] --format proj-db --authority NAME\n";
  // `errors` is a part of the expected message, and the value "expects" also marks the cases that
  // must end with the usage line. A database that cannot be opened is no mistake in the form of
  // the call and is not checked for it.
  struct Case {
    std::vector<std::string> arguments;
    std::string errors;
  };
  // The directory is missing as well as the file, so the check below shows that neither was made
  // on the way to the error.
  const std::string missing = home.File("nowhere/datums.s3db");
  const std::vector<Case> cases = {
      {{}, "expects"},
      {{"--format", "proj-db", "--output", aux}, "expects"},        // no authority
      {{"--format", "proj-db", "--authority", "ACME"}, "expects"},  // no output
      {{"--format", "proj-db", "--authority", "ACME", "--output", "-"}, "expects"},
      {{"--format", "csv", "--authority", "ACME"}, "expects"},  // CSV has no IDs
      {{"--format", "xml"}, "expects"},
      {{"--format", "csv", "--force"}, "expects"},  // nothing to replace
      {{"--format", "csv", "--format", "wkt"}, "expects"},
      {{"--database", missing, "--format", "csv", "--output", aux}, "unable to open"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const CommandResult result = Export(c.arguments);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.output, "");
    EXPECT_NE(result.errors.find(c.errors), std::string::npos) << result.errors;
    if (c.errors == "expects") {
      EXPECT_TRUE(result.errors.ends_with(usage)) << result.errors;
    }
    // Checked after every case because all of them share this path: a file left by one would
    // otherwise be blamed on a later one.
    EXPECT_FALSE(std::filesystem::exists(aux));
    EXPECT_FALSE(std::filesystem::exists(missing));
  }
  // The version is joined to the text by the compiler, which requires ELLIPSOID_VERSION to be
  // defined as a string literal.
  EXPECT_EQ(Export({"--version"}).output, "ellipsoid-editor-export " ELLIPSOID_VERSION "\n");
  EXPECT_TRUE(Export({"--help"}).output.starts_with(usage));
}

namespace {

// The names in `directory`, sorted.
std::vector<std::string> Names(const std::string& directory) {
  // The iterator gives entries in no fixed order, so sorting is what makes two listings
  // comparable. Names that begin with a dot are included, which the search for temporary files
  // depends on; subdirectories are listed but not entered.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

// Each case names the database, one of SQLite's files beside it, or a FIFO, partly by a detour.
// The refusal must come before anything is opened for writing, and --force must not lift it.
TEST_F(ExportTest, AnOutputThatIsTheDatabaseOrNoRegularFileIsRefusedWhateverTheFlags) {
  const std::string database = home.Database();
  const std::string data = std::filesystem::path(database).parent_path().string();
  const std::string before = FileBytes(database);
  // A symbolic link can be resolved by its path, but a hard link is an equal second name for the
  // same file, so comparing resolved paths would not recognise it.
  std::filesystem::create_symlink(database, home.File("link.s3db"));
  std::filesystem::create_hard_link(database, home.File("hard.s3db"));
  // Opening a FIFO for writing normally blocks until something reads from it, so an export that
  // opened it would hang instead of reporting an error. The link made next shows that the check
  // looks at what a link leads to.
  ASSERT_EQ(mkfifo(home.File("fifo").c_str(), 0600), 0);
  std::filesystem::create_symlink(home.File("fifo"), home.File("fifo-link"));
  // The same file by another spelling of its directory, also one not made
  // yet (the write-ahead log and the journal exist only while written).
  const std::string roundabout = data + "/../ellipsoid-editor/datums.s3db";
  // `refusal` is the part of the message that follows the output's path as the user gave it; the
  // path named inside the refusal is the database's plain one.
  struct Case {
    std::string output, refusal;
  };
  const std::vector<Case> cases = {
      {database, " is the same file as " + database + ","},
      {home.File("link.s3db"), " is the same file as " + database + ","},
      {home.File("hard.s3db"), " is the same file as " + database + ","},
      {roundabout, " is the same file as " + database + ","},
      {roundabout + "-wal", " is the same file as " + database + "-wal,"},
      {roundabout + "-journal", " is the same file as " + database + "-journal,"},
      {database + "-shm", " is the same file as " + database + "-shm,"},
      {home.File("fifo"), " is not a regular file"},
      {home.File("fifo-link"), " is not a regular file"},
  };
  // Listed after the links and the FIFO were made, so that these count as expected and anything
  // further is a leftover of a run.
  const std::vector<std::string> homeNames = Names(home.Path()), dataNames = Names(data);
  for (const Case& c : cases) {
    // Without --force an existing output is refused anyway, but that message offers --force as the
    // way out. Both runs must therefore give the specific refusal.
    for (const bool force : {true, false}) {
      SCOPED_TRACE(c.output + (force ? " --force" : ""));
      std::vector<std::string> arguments = {"--format", "csv", "--output", c.output};
      if (force) arguments.push_back("--force");
      const CommandResult result = Export(arguments);
      EXPECT_EQ(result.exitCode, 2);
      EXPECT_EQ(result.output, "");
      // Position 0 means that the message starts with this text; what follows the comma is left
      // open.
      EXPECT_EQ(result.errors.find("ellipsoid-editor-export: " + c.output + c.refusal), 0u)
          << result.errors;
      EXPECT_TRUE(FileBytes(database) == before);
      // Replacing the output by a rename would have turned the FIFO into a regular file.
      EXPECT_TRUE(std::filesystem::is_fifo(home.File("fifo")));
      EXPECT_EQ(Names(home.Path()), homeNames);
      // The directory of the database is listed too, so a new -wal, -shm or -journal file would be
      // noticed.
      EXPECT_EQ(Names(data), dataNames);
    }
  }
  // The next command, to a file of its own, writes it.
  const CommandResult next = Export({"--format", "csv", "--output", home.File("table.csv")});
  EXPECT_EQ(next.exitCode, 0) << next.errors;
  EXPECT_TRUE(FileBytes(home.File("table.csv")).starts_with("NAME,CODE,A,B,INV_F\r\n"));
}

TEST_F(ExportTest, ASymlinkedOutputIsWrittenThroughAndStaysALink) {
  std::filesystem::create_directory(home.File("shared"));
  const std::string target = home.File("shared/ellipsoids.csv");
  { std::ofstream(target) << "last week's table"; }
  const std::string link = home.File("ellipsoids.csv");
  std::filesystem::create_symlink(target, link);

  // The link leads to an existing file, so the rule for existing outputs applies to it as well.
  const CommandResult refused = Export({"--format", "csv", "--output", link});
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_EQ(FileBytes(target), "last week's table");

  const CommandResult written = Export({"--format", "csv", "--output", link, "--force"});
  EXPECT_EQ(written.exitCode, 0) << written.errors;
  // Renaming a finished file onto the link would have put a regular file in its place and left the
  // shared one with its old content. The three checks together exclude that.
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(std::filesystem::read_symlink(link), target);
  // A second run to standard output gives the expected bytes, which also shows that the file and
  // standard output receive the same text.
  EXPECT_EQ(FileBytes(target), Export({"--format", "csv"}).output);
  EXPECT_EQ(Names(home.File("shared")), std::vector<std::string>{"ellipsoids.csv"});
}

TEST_F(ExportTest, AnEndingSignalWhileTheExportWaitsLeavesNoTemporaryFile) {
  const std::string aux = Output("acme.db");
  // Listed before the first run. No acme.db exists yet, so the comparison after each signal rules
  // out a half-made output as well as a temporary file.
  const std::vector<std::string> before = Names(home.Path());
  // Each turn takes the lock anew and starts a new export. `running` is declared after `writer`,
  // so it is destroyed first and the lock outlasts the program that waits for it.
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    // The export has made its temporary file when it opens the database,
    // and then waits for the other program's write to end.
    OtherProgramLock writer(home.Database(), OtherProgramLock::kExclusive);
    RunningProgram running(
        {kExport, "--format", "proj-db", "--authority", "ACME", "--output", aux});
    // The forked child holds the lock's descriptors until it runs the
    // export: the temporary file tells that the export runs.
    const auto temporaryMade = [&] {
      // The temporary file carries the output's name between two dots, followed by a varying end,
      // and lies in the output's directory.
      for (const std::string& name : Names(home.Path()))
        if (name.starts_with(".acme.db.")) return true;
      return false;
    };
    // 3000 polls of 10 ms give the export about 30 seconds to get this far; on a quick machine the
    // loop ends after a few.
    for (int polls = 0; !temporaryMade() && polls < 3000; ++polls)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(temporaryMade());
    ASSERT_TRUE(running.WaitUntilOpen(home.Database(), 30));
    // 128 plus the signal's number is the shell's convention: 143 for SIGTERM, 130 for SIGINT, 129
    // for SIGHUP. An export that had given up on the lock by itself would have ended with 3.
    EXPECT_EQ(running.EndWith(signal), 128 + signal) << "the export ended before the signal";
    EXPECT_EQ(Names(home.Path()), before);
  }
  // The next command, once the writer is done.
  EXPECT_EQ(Export({"--format", "proj-db", "--authority", "ACME", "--output", aux}).exitCode, 1);
  EXPECT_EQ(QueryValue(aux, "SELECT name FROM ellipsoid WHERE code = '7024'"), "Krassowsky 1940");
}

TEST_F(ExportTest, EveryOutputWritesACodeAsTheTextTheTableHolds) {
  // Once the table is empty SQLite numbers new rows from 1 again, so the numbers in the comments
  // match those in the messages. CODE is a VARCHAR column and turns numbers into text: 42 is
  // stored as '42', 9104.0 as '9104.0' and 7 as '7', which is why rows 5 and 6 collide. The last A
  // is an x followed by 60 times y.
  ExecSql(home.Database(),
          "DELETE FROM ELLIPSOIDS;"
          "INSERT INTO ELLIPSOIDS VALUES "
          "('Zero forty two', '0042', 6378137, 0, 298.257223563),"              // 1
          "('Forty two', 42, 6378388, 0, 297),"                                 // 2: not 0042
          "('Real', 9104.0, 6378160, 0, 298.25),"                               // 3
          "('Thousand', '1e3', 6378245, 0, 298.3),"                             // 4
          "('Seven', 7, 6378206.4, 0, 294.978698213898),"                       // 5
          "('Also seven', '7', 6378206.4, 0, 294.978698213898),"                // 6: 7 as text
          "('Colon', '90:24', 6378137, 0, 298.257223563),"                      // 7
          "('Two' || char(10) || 'lines', '77', 6377397.155, 0, 299.1528128),"  // 8
          "(char(27) || ']0;owned' || char(7), 'E', 'x' || printf('%.60c', 'y'), 0, 1);");  // 9
  const std::string p = "ellipsoid-editor-export: row ";
  // Both proj-db and WKT leave out these three rows. The message for row 9 is kept apart because
  // WKT also reports row 8, which has to come between them.
  const std::string shared =
      p + "5 (7, Seven) left out: the code is also that of row 6 (Also seven)\n" + p +
      "6 (7, Also seven) left out: the code is also that of row 5 (Seven)\n" + p +
      "7 (90:24, Colon) left out: a code holding ':', which PROJ cannot "
      "look up as AUTHORITY:CODE\n";
  // The offending value is cut after 40 characters, the x and 39 of the 60 y, and ends in an
  // ellipsis. Control characters in the name appear as \x1b and \x07.
  const std::string hostile = p + "9 (E, \\x1b]0;owned\\x07) left out: A is not a number: 'x" +
                              std::string(39, 'y') + "…'\n";

  const std::string aux = Output("acme.db");
  const CommandResult proj =
      Export({"--format", "proj-db", "--authority", "ACME", "--output", aux});
  EXPECT_EQ(proj.exitCode, 1);
  // Rows 1, 2, 3, 4 and 8 are written. The line break in the name of row 8 is no obstacle for a
  // database.
  EXPECT_EQ(proj.output, "5 ellipsoids written to " + aux + " as ACME:CODE; 4 left out\n");
  EXPECT_EQ(proj.errors, shared + hostile);
  // projinfo finds each row by its own text, 0042 and 42 apart.
  for (const auto& [code, name] :
       std::vector<std::pair<std::string, std::string>>{{"0042", "Zero forty two"},
                                                        {"42", "Forty two"},
                                                        {"9104.0", "Real"},
                                                        {"1e3", "Thousand"},
                                                        {"77", "Two\nlines"}}) {
    const CommandResult projinfo =
        WithAuxDb(aux, {kProjinfo, "-k", "ellipsoid", "-o", "PROJJSON", "-q", "ACME:" + code});
    EXPECT_EQ(projinfo.exitCode, 0) << code << projinfo.errors;
    // JSON writes a line break inside a text as a backslash and an n, so the one name that holds
    // one is compared in that form.
    EXPECT_NE(
        projinfo.output.find("\"name\": \"" + (name == "Two\nlines" ? "Two\\nlines" : name) + "\""),
        std::string::npos)
        << code << projinfo.output;
  }
  // 9104 and 1000 are what 9104.0 and 1e3 would become if a code were treated as a number on its
  // way into the file. 7 belongs to the two rows left out for sharing it.
  for (const std::string code : {"9104", "1000", "7"}) {
    const CommandResult missing =
        WithAuxDb(aux, {kProjinfo, "-k", "ellipsoid", "-q", "-o", "PROJ", "ACME:" + code});
    EXPECT_NE(missing.exitCode, 0) << code << " was found: " << missing.output;
  }
  // pyproj finds each by its text and lists the codes as the table holds
  // them. (PROJJSON, and pyproj's to_json_dict(), write a code that begins
  // with digits as a number of PROJ's own reading: 1e3 as 1.)
  const CommandResult pyproj =
      WithAuxDb(aux, {"/usr/bin/python3", "-c",
                      "import pyproj\n"
                      "for code in ['0042', '42', '9104.0', '1e3']:\n"
                      "    e = pyproj.crs.Ellipsoid.from_authority('ACME', code)\n"
                      "    print(e.to_wkt())\n"
                      "print(sorted(pyproj.database.get_codes('ACME', 'ELLIPSOID')))\n"});
  const std::string unit = "LENGTHUNIT[\"metre\",1]";
  // PROJ writes these codes bare, even 0042 and 1e3, whereas the export's own WKT below quotes
  // them. 77 is absent from the loop but appears in the list of codes, which is sorted as text.
  EXPECT_EQ(pyproj.output, "ELLIPSOID[\"Zero forty two\",6378137,298.257223563," + unit +
                               ",ID[\"ACME\",0042]]\n" + "ELLIPSOID[\"Forty two\",6378388,297," +
                               unit + ",ID[\"ACME\",42]]\n" + "ELLIPSOID[\"Real\",6378160,298.25," +
                               unit + ",ID[\"ACME\",9104.0]]\n" +
                               "ELLIPSOID[\"Thousand\",6378245,298.3," + unit +
                               ",ID[\"ACME\",1e3]]\n" + "['0042', '1e3', '42', '77', '9104.0']\n")
      << pyproj.errors;

  // WKT2 quotes every code that is not an integer as written back.
  const CommandResult wkt = Export({"--format", "wkt", "--authority", "ACME"});
  EXPECT_EQ(wkt.exitCode, 1);
  // 42 stays bare because the integer 42 is written back as the same text. 0042 would come back as
  // 42, and 9104.0 and 1e3 are no integers, so these three are quoted. Row 8 is missing here,
  // which leaves four lines.
  EXPECT_EQ(wkt.output, "ELLIPSOID[\"Zero forty two\",6378137,298.257223563," + unit +
                            ",ID[\"ACME\",\"0042\"]]\n" + "ELLIPSOID[\"Forty two\",6378388,297," +
                            unit + ",ID[\"ACME\",42]]\n" + "ELLIPSOID[\"Real\",6378160,298.25," +
                            unit + ",ID[\"ACME\",\"9104.0\"]]\n" +
                            "ELLIPSOID[\"Thousand\",6378245,298.3," + unit +
                            ",ID[\"ACME\",\"1e3\"]]\n");
  EXPECT_EQ(wkt.errors, shared + p +
                            "8 (77, Two\\x0alines) left out: a name with a line break, which WKT "
                            "cannot hold\n" +
                            hostile);
  // PROJ reads each line back with the code's text.
  std::istringstream lines(wkt.output);
  for (std::string line; std::getline(lines, line);) {
    const CommandResult projinfo = RunCommand({kProjinfo, "-o", "WKT2:2019", "-q", line});
    EXPECT_EQ(projinfo.exitCode, 0) << line << projinfo.errors;
    const std::string prefix = "ID[\"ACME\",";
    // Takes everything after the last ID up to the end of the line, so the closing brackets stay
    // in: "0042"]] becomes 0042]]. They mark where the code ends, so a longer code that merely
    // begins with the same digits would not match.
    std::string code = line.substr(line.rfind(prefix) + prefix.size());
    std::erase(code, '"');  // PROJ writes a code of digits bare
    const std::string id = prefix + code;
    EXPECT_NE(projinfo.output.find(id), std::string::npos) << id << projinfo.output;
  }

  // CSV holds the same texts.
  const CommandResult csv = Export({"--format", "csv"});
  // The line break put before each text ties it to the start of a line, and the header line makes
  // this work for the first row too. Both rows with the code 7 are present, since CSV leaves out
  // no row.
  for (const std::string start : {"Zero forty two,0042,", "Forty two,42,", "Real,9104.0,",
                                  "Thousand,1e3,", "Seven,7,", "Also seven,7,"})
    EXPECT_NE(csv.output.find("\n" + start), std::string::npos) << start << csv.output;
}

TEST_F(ExportTest, TheOutputTakesTheUmaskAndAFileMadeWhileItRanIsKeptWithoutForce) {
  // The permissions a new file gets under the user's umask, whatever it is.
  for (const mode_t mask : {mode_t(027), mode_t(002), mode_t(077)}) {
    // The mask appears in decimal, so 027 gives mask23.csv. Each turn thus has a new file and
    // needs no --force.
    const std::string csv = Output("mask" + std::to_string(mask) + ".csv");
    // The umask belongs to the process and is inherited by the program it starts. It is put back
    // straight after the run, before an ASSERT can leave the test with the changed value in force.
    const mode_t previous = umask(mask);
    const CommandResult result = Export({"--format", "csv", "--output", csv});
    umask(previous);
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    struct stat status;
    ASSERT_EQ(stat(csv.c_str(), &status), 0);
    // The expected permissions are 0640, 0664 and 0600. Temporary files are often made with 0600,
    // so one renamed without adjusting its permissions would pass for 077 alone.
    EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask) << "umask " << std::oct << mask;
  }

  // Another program makes the output while the export waits for a writer:
  // without --force the export keeps it and says so; with --force it
  // replaces it.
  for (const bool force : {false, true}) {
    SCOPED_TRACE(force ? "--force" : "no --force");
    const std::string csv = Output(force ? "forced.csv" : "theirs.csv");
    std::vector<std::string> command = {kExport, "--format", "csv", "--output", csv};
    if (force) command.push_back("--force");
    // The program has to start inside the block that holds the lock and be waited for after it. An
    // optional declared outside allows both.
    std::optional<RunningProgram> running;
    {
      OtherProgramLock writer(home.Database(), OtherProgramLock::kExclusive);
      running.emplace(command);
      // Once the export has the database open it is past its first look at the output, so the file
      // made on the next line can be noticed just at the end, when the result is put in place.
      ASSERT_TRUE(running->WaitUntilOpen(home.Database(), 30));
      // The stream is a temporary that closes at the end of this statement, so their file is
      // complete before the lock is released.
      std::ofstream(csv, std::ios::binary) << "their file\n";
    }
    // Signal 0 delivers nothing in POSIX, so the export finishes by itself and its own exit code
    // comes back.
    const int exitCode = running->EndWith(0);
    EXPECT_EQ(exitCode, force ? 0 : 2);
    if (force)
      EXPECT_TRUE(FileBytes(csv).starts_with("NAME,CODE,A,B,INV_F\r\n")) << FileBytes(csv);
    else
      EXPECT_EQ(FileBytes(csv), "their file\n");
    std::string hidden = ".";  // appended: GCC 12 warns falsely (-Wrestrict) on "." + name
    hidden += std::filesystem::path(csv).filename().string();
    // Checked for both outcomes: the temporary file must be gone when it became the output and
    // also when the export gave way to the other file.
    for (const std::string& name : Names(home.Path()))
      EXPECT_FALSE(name.starts_with(hidden)) << "a temporary file stayed: " << name;
  }
}
