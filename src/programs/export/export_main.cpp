// ellipsoid-editor-export: writes the rows of the configured database (or
// the one named by --database), read-only, as a PROJ auxiliary database, as
// CSV or as WKT2. Exit codes: 0 every row written; 1 written, but rows that
// cannot be an ellipsoid were left out (each named on stderr); 2 an error or
// wrong arguments (no output file made or changed); 3 the database is
// locked by another program writing it.
#include <iostream>
#include <optional>

#include "lib/cli/command_line.h"
#include "lib/cli/untrusted_text.h"
#include "lib/export/table_export.h"
#include "lib/location/database_location.h"

namespace {

// The name opens the program's messages, and the adjacent literals join into one help text. Parse
// below holds the option rules told here, so the two have to change together. The rules for
// leaving out a row are not applied in this file: main only prints the reasons that ExportTable
// returns.
constexpr TProgramText kProgram = {
    "ellipsoid-editor-export",
    "Usage: ellipsoid-editor-export [--database FILE] --format proj-db --authority NAME\n"
    "                               --output FILE [--ellipsoids-only] [--force]\n"
    "       ellipsoid-editor-export [--database FILE] --format wkt [--authority NAME]\n"
    "                               [--output FILE|-] [--force]\n"
    "       ellipsoid-editor-export [--database FILE] --format csv [--output FILE|-] [--force]\n"
    "Reads the configured database, or FILE, read-only (also while the editor is\n"
    "open) and writes its ellipsoids for other tools, a and 1/f exactly as stored.\n"
    "--format proj-db writes a PROJ auxiliary database, with the schema of the\n"
    "installed PROJ's proj.db, in which each row is the ellipsoid NAME:CODE; make\n"
    "PROJ read it with: export PROJ_AUX_DB=FILE. NAME is letters, digits and _\n"
    "only, and not an authority PROJ has (EPSG, ESRI, IGNF ...). Each CODE is\n"
    "the text the table holds (0042 stays 0042), in every format. Beside each\n"
    "ellipsoid NAME:CODE the file defines the datum NAME:CODE \"Unknown datum based\n"
    "upon the <ellipsoid> ellipsoid\" (Greenwich) and the geographic 2D CRS NAME:CODE\n"
    "of that name on it (latitude, longitude in degrees, EPSG:6422): the same code,\n"
    "as PROJ keeps each kind of object apart. NAME:CODE alone is the CRS (projinfo\n"
    "ACME:7030); projinfo -k ellipsoid ACME:7030 is the ellipsoid.\n"
    "--ellipsoids-only writes the ellipsoids alone. PROJ and its clients read\n"
    "a and 1/f to the last bit, also where a value needs 17 digits.\n"
    "--format csv writes every row as CSV (RFC 4180) with the header\n"
    "NAME,CODE,A,B,INV_F, each number the shortest text that reads back to it.\n"
    "--format wkt writes one WKT2 ELLIPSOID a line, with ID[\"NAME\",CODE] when\n"
    "--authority is given (CODE quoted unless a plain integer such as 7030); a\n"
    "row whose name holds a line break is left out.\n"
    "proj-db and wkt leave out, and name on stderr, the rows that cannot be an\n"
    "ellipsoid: a name of fewer than 2 characters, a NULL, empty or blank-edged\n"
    "code, a code with ':', a code that other rows share, A or INV_F not a number\n"
    "or outside the checker's plausibility ranges (6,300,000 to 6,400,000 m; 250\n"
    "to 350, or a sphere: INV_F 0 and B equal to A, written with 1/f 0).\n"
    "The output file is written under a temporary name and moved into place when\n"
    "complete; an existing one is replaced only with --force, and a symlink is\n"
    "written through (the link stays). The database itself (or its -wal,\n"
    "-journal, -shm) and an existing file that is not a regular one are never\n"
    "written. Without --output, or with --output -, csv and wkt go to standard\n"
    "output.\n"
    "Exit status: 0 every row written, 1 rows left out, 2 an error, 3 the\n"
    "database is locked by another program writing it.\n"};

// Reads the options in one pass, then checks how they combine. Each option is taken only while its
// field is still unset, so a repeated one falls through to the last else: "--format csv --format
// wkt" gives nullopt, as does an unknown option or one without its value. Nothing is printed here;
// main turns nullopt into the usage complaint and exit 2.
std::optional<TExportRequest> Parse(const std::vector<std::string>& arguments) {
  TExportRequest request;
  std::optional<std::string> database, format;
  for (std::size_t index = 0; index < arguments.size(); ++index) {
    const std::string& argument = arguments[index];
    // An empty value counts as a missing one. That lets main read an empty database path as "not
    // given".
    const bool hasValue = index + 1 < arguments.size() && !arguments[index + 1].empty();
    if (argument == "--database" && hasValue && !database) {
      // The increment steps over the value, so that the loop does not read it as an option in its
      // turn.
      database = arguments[++index];
    } else if (argument == "--format" && hasValue && !format) {
      format = arguments[++index];
    } else if (argument == "--authority" && hasValue && !request.authority) {
      request.authority = arguments[++index];
    } else if (argument == "--output" && hasValue && !request.output) {
      request.output = arguments[++index];
    } else if (argument == "--ellipsoids-only" && !request.ellipsoidsOnly) {
      request.ellipsoidsOnly = true;
    } else if (argument == "--force" && !request.replace) {
      request.replace = true;
    } else {
      return std::nullopt;
    }
  }
  // An empty optional equals no string, so a missing --format ends in the last else together with
  // an unknown name.
  if (format == "proj-db")
    request.format = TExportFormat::ProjDatabase;
  else if (format == "csv")
    request.format = TExportFormat::Csv;
  else if (format == "wkt")
    request.format = TExportFormat::Wkt;
  else
    return std::nullopt;
  // "-" is turned into "no file" before the checks below, so they treat both spellings of standard
  // output alike: proj-db with "--output -" is refused, and so is "--force --output -".
  if (request.output == "-") request.output.reset();
  if (request.format == TExportFormat::ProjDatabase && (!request.authority || !request.output))
    return std::nullopt;
  // The CSV columns have no place for an authority, so the option is refused here instead of being
  // silently dropped.
  if (request.format == TExportFormat::Csv && request.authority) return std::nullopt;
  if (request.ellipsoidsOnly && request.format != TExportFormat::ProjDatabase) return std::nullopt;
  // Only a file can be replaced, so --force needs an output that is still set after the "-" step.
  if (request.replace && !request.output) return std::nullopt;
  request.database = database.value_or("");
  return request;
}

}  // namespace

int main(int argc, char** argv) {
  const auto arguments = ArgumentsOf(argc, argv);
  // This comes before Parse, which knows no help or version option and would answer one with a
  // usage complaint.
  if (AnsweredHelpOrVersion(kProgram, arguments)) return 0;
  std::optional<TExportRequest> request = Parse(arguments);
  if (!request) {
    ComplainOfUsage(kProgram,
                    "expects --format proj-db --authority NAME --output FILE, --format wkt "
                    "[--authority NAME], or --format csv");
    return 2;
  }
  try {
    // The lookup stands inside the try, so an exception from it is reported with exit 2. The path
    // is stored in the request because the lock message below names the file from there.
    if (request->database.empty()) request->database = DatabaseFilePath();
    const TExportSummary summary = ExportTable(*request, std::cout);
    // Written text may still sit in the stream's buffer, so a full disk or a closed pipe may show
    // only at the flush. Testing the stream without it could end in exit 0 for output that was cut
    // short.
    std::cout.flush();
    if (!std::cout) {
      Complain(kProgram, "standard output cannot be written");
      return 2;
    }
    // The rows left out, in the table's order. The table's texts are
    // escaped, and quoted only in part.
    for (const TLeftOutRow& row : summary.leftOut)
      Complain(kProgram, Escaped("row " + std::to_string(row.position) + " (" + Excerpt(row.code) +
                                 ", " + Excerpt(row.name) + ") left out: " + row.reason));
    // Without an output file the export itself went to standard output, and a summary line there
    // would end up inside the CSV or WKT.
    if (request->output) {
      // With one row written and two left out, a proj-db export prints "1 ellipsoid written to
      // FILE as NAME:CODE; 2 left out". Zero takes the plural.
      std::cout << summary.written << (summary.written == 1 ? " ellipsoid" : " ellipsoids")
                << " written to " << *request->output;
      // The authority can be dereferenced because Parse refuses proj-db without one. For wkt it
      // may be unset.
      if (request->format == TExportFormat::ProjDatabase)
        std::cout << " as " << *request->authority << ":CODE";
      if (!summary.leftOut.empty()) std::cout << "; " << summary.leftOut.size() << " left out";
      std::cout << "\n";
    }
    // Exit 1 does not mean failure here: the output is complete except for the rows named above.
    return summary.leftOut.empty() ? 0 : 1;
  } catch (const TSqliteError& error) {
    // Handlers are tried in order, so this one stays ahead of the general one to give a lock its
    // own exit code, 3, which tells a caller that trying again may help.
    if (error.Locked()) {
      Complain(kProgram, request->database +
                             " is locked by another program writing it; try again when it is "
                             "done; nothing was written");
      return 3;
    }
    Complain(kProgram, error.what());
    return 2;
  } catch (const std::exception& error) {
    // May quote an argument or a file's text (an authority name, say).
    Complain(kProgram, Escaped(error.what()));
    return 2;
  }
}
