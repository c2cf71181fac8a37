// ellipsoid-editor-check: reads the configured database (or the one named by
// --database) read-only and prints what looks wrong in it, one finding a line;
// --fix-stale-b rewrites the stale B values. Exit codes: 0 clean (or fixed),
// also with notes; 1 with findings (after a fix, a B that cannot be derived);
// 2 an error or wrong arguments; 3 the file is locked by another program
// (nothing written).
#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>

#include "lib/check/check_database.h"
#include "lib/check/finding_output.h"
#include "lib/check/stale_b_fix.h"
#include "lib/cli/command_line.h"
#include "lib/location/database_location.h"
#include "lib/safety_copies/safety_copies.h"

namespace {

constexpr TProgramText kProgram = {
    "ellipsoid-editor-check",
    "Usage: ellipsoid-editor-check [--database FILE] [--epsg] [--format text|csv]\n"
    "       ellipsoid-editor-check [--database FILE] --fix-stale-b\n"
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
    "--fix-stale-b takes a safety copy of the file, as the launcher does, then sets\n"
    "every stale B to the editor's derivation in one transaction, printing each\n"
    "change; a B that cannot be derived (INV_F = 0) is left as it is and named.\n"
    "While another program (the editor) holds the file it writes nothing.\n"
    "Exit status: 0 clean (notes alone included) or fixed, 1 findings, 2 an error,\n"
    "3 the file is locked.\n"};

struct TCheckArguments {
  std::optional<std::string> database;
  bool epsg = false;
  bool csv = false;
  bool fixStaleB = false;
};

std::optional<TCheckArguments> Parse(const std::vector<std::string>& arguments) {
  TCheckArguments parsed;
  bool hasFormat = false;
  for (std::size_t index = 0; index < arguments.size(); ++index) {
    const std::string& argument = arguments[index];
    const bool hasValue = index + 1 < arguments.size();
    if (argument == "--epsg" && !parsed.epsg) {
      parsed.epsg = true;
    } else if (argument == "--format" && hasValue && !hasFormat &&
               (arguments[index + 1] == "text" || arguments[index + 1] == "csv")) {
      parsed.csv = arguments[++index] == "csv";
      hasFormat = true;
    } else if (argument == "--database" && hasValue && !parsed.database &&
               !arguments[index + 1].empty()) {
      parsed.database = arguments[++index];
    } else if (argument == "--fix-stale-b" && !parsed.fixStaleB) {
      parsed.fixStaleB = true;
    } else {
      return std::nullopt;
    }
  }
  if (parsed.fixStaleB && (parsed.epsg || hasFormat)) return std::nullopt;
  return parsed;
}

int Check(const std::string& database, const TCheckArguments& arguments) {
  const std::unique_ptr<TEpsgReference> epsg =
      arguments.epsg ? std::make_unique<TEpsgReference>() : nullptr;
  if (arguments.csv) PrintCsvHeader(std::cout);
  const TCheckSummary summary = CheckDatabase(database, epsg.get(), [&](const TFinding& finding) {
    if (arguments.csv)
      PrintCsv(std::cout, finding);
    else
      PrintText(std::cout, finding);
  });
  if (!arguments.csv)
    std::cout << SummaryLine(summary.rows, summary.findings, summary.notes,
                             epsg ? epsg->Source() : "")
              << "\n";
  return summary.findings == 0 ? 0 : 1;
}

int FixStaleB(const std::string& database) {
  const TStaleBFix fix = FixStaleSemiMinorAxes(database);
  std::vector<TFinding> lines = fix.leftAsTheyAre;
  for (TFinding& left : lines) left.detail += "; left as it is";
  for (const TStaleBChange& change : fix.changes)
    lines.push_back({change.position, change.code, change.name, "stale-b",
                     "B " + NumberText(change.oldB) + " m -> " + NumberText(change.newB) + " m"});
  std::stable_sort(lines.begin(), lines.end(),
                   [](const TFinding& a, const TFinding& b) { return a.position < b.position; });
  for (const TFinding& line : lines) PrintText(std::cout, line);
  const std::vector<TStaleBChange>& changes = fix.changes;
  if (changes.empty())
    std::cout << "No stale B in " << database << "; nothing written\n";
  else
    std::cout << changes.size() << (changes.size() == 1 ? " B" : " B values") << " rewritten in "
              << database << "; the safety copy of the file as it was is in "
              << SafetyCopyDirectory() << "\n";
  // A B that cannot be derived is still a finding.
  return fix.leftAsTheyAre.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const auto arguments = ArgumentsOf(argc, argv);
  if (AnsweredHelpOrVersion(kProgram, arguments)) return 0;
  const std::optional<TCheckArguments> parsed = Parse(arguments);
  if (!parsed) {
    ComplainOfUsage(kProgram,
                    "expects [--database FILE] [--epsg] [--format text|csv], or [--database "
                    "FILE] --fix-stale-b");
    return 2;
  }
  std::string database;
  try {
    database = parsed->database ? *parsed->database : DatabaseFilePath();
    return parsed->fixStaleB ? FixStaleB(database) : Check(database, *parsed);
  } catch (const TSqliteError& error) {
    if (!error.Locked()) {
      Complain(kProgram, error.what());
      return 2;
    }
    if (parsed->fixStaleB) return ComplainOfLock(kProgram, database);
    // A read waits only for a write under way, by whichever program.
    Complain(kProgram, database +
                           " is locked by another program writing to it (the editor or any "
                           "other); the check writes nothing and read nothing: try again when "
                           "that program is done");
    return 3;
  } catch (const std::exception& error) {
    Complain(kProgram, error.what());
    return 2;
  }
}
