// ellipsoid-editor-check: reads the configured database (or the one named by
// --database) read-only and prints what looks wrong in it, one finding a line;
// --fix-stale-b rewrites the stale B values it can trust. Exit codes: 0 clean
// (or all fixed), also with notes; 1 with findings (after a fix, a row left as it is, a code
// no row has, or a change rolled back); 2 an error or wrong arguments; 3 the
// file is held by another program (nothing written).
#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>

#include "lib/check/check_database.h"
#include "lib/check/finding_output.h"
#include "lib/check/stale_b_fix.h"
#include "lib/cli/command_line.h"
#include "lib/cli/untrusted_text.h"
#include "lib/location/database_location.h"
#include "lib/safety_copies/safety_copies.h"

namespace {

constexpr TProgramText kProgram = {
    "ellipsoid-editor-check",
    "Usage: ellipsoid-editor-check [--database FILE] [--epsg] [--format text|csv]\n"
    "       ellipsoid-editor-check [--database FILE] --fix-stale-b [--epsg]\n"
    "                              [--dry-run] [--code CODE]...\n"
    "Reads the configured database, or FILE, read-only (also while the editor is\n"
    "open) and prints one finding a line: duplicate codes; NULL or empty fields;\n"
    "numbers that are text, blobs or infinite; blanks before or after a code; a B\n"
    "more than 1 micrometre from the one the editor derives from A and INV_F; A\n"
    "outside 6,300,000 to 6,400,000 m or INV_F outside 250 to 350 (plausibility\n"
    "ranges, not rules; with a hint where A reads as feet or INV_F as f). Two\n"
    "codes with the same A and INV_F are a note, not a finding. With --epsg, each\n"
    "row whose code is all digits is compared with the EPSG ellipsoid of that code\n"
    "in PROJ's database: its name (EPSG's or one of PROJ's aliases for the code),\n"
    "a within 0.1 mm and 1/f within 1e-8 (1/f derived from a and b where EPSG\n"
    "defines b); a finding gives the difference. Codes that EPSG itself gives one\n"
    "figure are not noted as sharing it.\n"
    "The text ends with a summary line: rows, findings, notes if any and, with\n"
    "--epsg, the EPSG dataset and PROJ versions compared against.\n"
    "--format csv prints a header line and the fields row,code,name,finding,detail.\n"
    "--fix-stale-b sets each stale B to the editor's derivation from A and INV_F in\n"
    "one transaction, printing each change. It fixes a row only when its A and\n"
    "INV_F lie within the plausibility ranges and, where PROJ's database can be\n"
    "read (with or without --epsg), agree with EPSG's for a code EPSG defines;\n"
    "every other row with a stale B is named with the reason and left as it is.\n"
    "--code CODE (repeatable) fixes only the rows with those codes. --dry-run\n"
    "prints what it would change and writes nothing, takes no copy and also runs\n"
    "while the editor is open. Before writing, the fix takes a safety copy of the\n"
    "file, as the launcher does, and holds the file for itself from its first read\n"
    "to its commit. While another program reads or writes the file (the open\n"
    "editor window does; in WAL mode any program that has the file open does), it\n"
    "waits up to two seconds, then exits 3 and writes nothing, in either journal\n"
    "mode. An update that does not change its row as meant (a trigger) is named\n"
    "and every change is rolled back.\n"
    "Exit status: 0 clean (notes alone included) or all fixed; 1 findings, or\n"
    "after a fix a row left as it is, a code no row has or a change rolled back;\n"
    "2 an error; 3 the file is locked.\n"};

// What Parse read from the command line. An absent database is not an error: main then takes the
// configured path.
struct TCheckArguments {
  std::optional<std::string> database;
  // Only Check looks at this. FixStaleB tries to read PROJ's data whether or not --epsg was given.
  bool epsg = false;
  bool csv = false;
  bool fixStaleB = false;
  // Filled by --dry-run and --code, which Parse refuses without --fix-stale-b.
  TStaleBFixOptions fix;
};

// Returns nothing as soon as an argument fits no branch. Apart from --code, each option's
// condition also asks that it was not given before, so a second --epsg falls through to the last
// branch and is refused like an unknown word.
std::optional<TCheckArguments> Parse(const std::vector<std::string>& arguments) {
  TCheckArguments parsed;
  bool hasFormat = false;
  for (std::size_t index = 0; index < arguments.size(); ++index) {
    const std::string& argument = arguments[index];
    // Tested before each read of index + 1, which would otherwise run past the end. The branch
    // then steps index over the value: for "--code 7030" index goes from 0 to 1, and the loop
    // carries on at 2.
    const bool hasValue = index + 1 < arguments.size();
    if (argument == "--epsg" && !parsed.epsg) {
      parsed.epsg = true;
    } else if (argument == "--format" && hasValue && !hasFormat &&
               (arguments[index + 1] == "text" || arguments[index + 1] == "csv")) {
      parsed.csv = arguments[++index] == "csv";
      // Needed beside csv: "--format text" leaves csv false, yet it must still count as given,
      // both for a second --format and for the check at the end.
      hasFormat = true;
    } else if (argument == "--database" && hasValue && !parsed.database &&
               !arguments[index + 1].empty()) {
      parsed.database = arguments[++index];
    } else if (argument == "--fix-stale-b" && !parsed.fixStaleB) {
      parsed.fixStaleB = true;
    } else if (argument == "--dry-run" && !parsed.fix.dryRun) {
      parsed.fix.dryRun = true;
    } else if (argument == "--code" && hasValue) {
      // The next argument is taken as it stands, even when it looks like an option: "--code
      // --dry-run" asks for the code "--dry-run".
      parsed.fix.codes.push_back(arguments[++index]);
    } else {
      return std::nullopt;
    }
  }
  const bool fixOptions = parsed.fix.dryRun || !parsed.fix.codes.empty();
  // Each mode refuses the options of the other: with --fix-stale-b a --format, without it a
  // --dry-run or --code. --epsg goes with both.
  if (parsed.fixStaleB ? hasFormat : fixOptions) return std::nullopt;
  return parsed;
}

// Prints each finding when CheckDatabase hands it over, so lines already printed stay when a later
// step throws. With --epsg, PROJ data that cannot be read is an error that goes up to main,
// whereas FixStaleB carries on without it.
int Check(const std::string& database, const TCheckArguments& arguments) {
  const std::unique_ptr<TEpsgReference> epsg =
      arguments.epsg ? std::make_unique<TEpsgReference>() : nullptr;
  // Printed before the check runs, so a database without findings still gives a CSV with its
  // header.
  if (arguments.csv) PrintCsvHeader(std::cout);
  const TCheckSummary summary = CheckDatabase(database, epsg.get(), [&](const TFinding& finding) {
    if (arguments.csv)
      PrintCsv(std::cout, finding);
    else
      PrintText(std::cout, finding);
  });
  // Left out of CSV, where a reader would take the summary for one more record.
  if (!arguments.csv)
    std::cout << SummaryLine(summary.rows, summary.findings, summary.notes,
                             epsg ? epsg->Source() : "")
              << "\n";
  // Notes are counted apart and do not change the exit code.
  return summary.findings == 0 ? 0 : 1;
}

// PROJ's EPSG data when it can be read; without it the fix says so and
// compares nothing.
std::unique_ptr<TEpsgReference> EpsgIfReadable(std::string& whyNot) {
  try {
    return std::make_unique<TEpsgReference>();
  } catch (const std::exception& error) {
    // Set only on failure, together with the null result the caller tests.
    whyNot = error.what();
    return nullptr;
  }
}

std::string BValues(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " B" : " B values");
}

// Lets FixStaleSemiMinorAxes do all the work before it prints anything, so an exception from the
// fix leaves no line claiming a change. The report then gives the rows, the codes not found, a
// missing EPSG comparison, one sentence on the outcome and the notes of the safety copy.
int FixStaleB(const std::string& database, const TStaleBFixOptions& options) {
  std::string noEpsg;
  const std::unique_ptr<TEpsgReference> epsg = EpsgIfReadable(noEpsg);
  const TStaleBFix fix = FixStaleSemiMinorAxes(database, options, epsg.get());
  const char* arrow = options.dryRun ? " would become " : " -> ";
  // Rows left alone, failed updates and changes become one list of findings, so that they can be
  // sorted together and printed in the same form.
  std::vector<TFinding> lines = fix.leftAsTheyAre;
  lines.insert(lines.end(), fix.failedWrites.begin(), fix.failedWrites.end());
  for (const TStaleBChange& change : fix.changes)
    lines.push_back(
        {change.position, change.code, change.name, "stale-b",
         "B " + NumberText(change.oldB) + " m" + arrow + NumberText(change.newB) + " m"});
  // Puts the three groups in row order. Being stable, the sort keeps lines of one row in the order
  // they were added: left as it is, failed, changed.
  std::stable_sort(lines.begin(), lines.end(),
                   [](const TFinding& a, const TFinding& b) { return a.position < b.position; });
  for (const TFinding& line : lines) PrintText(std::cout, line);
  for (const std::string& code : fix.codesNotFound)
    std::cout << "No row has the code " << Escaped(code) << "\n";
  if (!epsg)
    std::cout << "Not compared with EPSG (" << noEpsg
              << "): a row of an EPSG code whose A or INV_F slipped is not told from a stale B\n";

  const std::size_t changes = fix.changes.size();
  // The order of these branches matters: a failed update rolled everything back, so it has to be
  // reported before the number of changes is looked at. No changes comes before the dry run, which
  // therefore says "nothing written" in its shorter form when there was nothing to do.
  if (!fix.failedWrites.empty())
    std::cout << "Nothing was written to " << database
              << ": an update did not change what it was meant to, and every change was rolled "
                 "back\n";
  else if (changes == 0)
    std::cout << "No B to rewrite in " << database << "; nothing written\n";
  else if (options.dryRun)
    std::cout << BValues(changes) << " would be rewritten in " << database
              << "; nothing was written (--dry-run)\n";
  else
    std::cout << BValues(changes) << " rewritten in " << database
              << "; the safety copy of the file as it was is " << fix.copy.copyPath << "\n";
  for (const std::string& note : fix.copy.notes) std::cout << "Note: " << note << "\n";
  // A finding that remains, a code not found or a write refused: not clean.
  const bool clean =
      fix.leftAsTheyAre.empty() && fix.codesNotFound.empty() && fix.failedWrites.empty();
  // Changes do not count here, so a dry run that would rewrite three values and leaves no other
  // row aside returns 0.
  return clean ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const auto arguments = ArgumentsOf(argc, argv);
  if (AnsweredHelpOrVersion(kProgram, arguments)) return 0;
  const std::optional<TCheckArguments> parsed = Parse(arguments);
  if (!parsed) {
    ComplainOfUsage(kProgram,
                    "expects [--database FILE] [--epsg] [--format text|csv], or [--database "
                    "FILE] --fix-stale-b [--epsg] [--dry-run] [--code CODE]...");
    return 2;
  }
  // Declared outside the try so that the handler for a locked file can name it.
  std::string database;
  try {
    database = parsed->database ? *parsed->database : DatabaseFilePath();
    return parsed->fixStaleB ? FixStaleB(database, parsed->fix) : Check(database, *parsed);
  } catch (const TSqliteError& error) {
    // Only a lock gets a message and exit code of its own; other SQLite errors end with 2, like
    // the exceptions below.
    if (!error.Locked()) {
      Complain(kProgram, error.what());
      return 2;
    }
    // A real fix needs the file to itself, so any other user of it can be in the way. A check or a
    // dry run only reads, and is told of a write under way instead. Both functions supply the exit
    // code.
    if (parsed->fixStaleB && !parsed->fix.dryRun) return ComplainOfLock(kProgram, database);
    return ComplainOfWriteUnderWay(kProgram, database);
  } catch (const std::exception& error) {
    Complain(kProgram, error.what());
    return 2;
  }
}
