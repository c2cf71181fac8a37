// ellipsoid-editor-check: reads the configured database read-only and prints
// what looks wrong in it, one finding a line. Exit codes: 0 clean; 1 with
// findings; 2 an error or wrong arguments.
#include <algorithm>
#include <iostream>
#include <optional>

#include "lib/check/epsg_checks.h"
#include "lib/check/finding_output.h"
#include "lib/check/table_checks.h"
#include "lib/cli/command_line.h"
#include "lib/location/database_location.h"

namespace {

constexpr TProgramText kProgram = {
    "ellipsoid-editor-check",
    "Usage: ellipsoid-editor-check [--epsg] [--format text|csv]\n"
    "Reads the configured database read-only (also while the editor is open) and\n"
    "prints one finding a line: duplicate codes; NULL or empty fields; a B more than\n"
    "1 micrometre from the one the editor derives from A and INV_F; A outside\n"
    "6,300,000 to 6,400,000 m or INV_F outside 250 to 350 (plausibility ranges, not\n"
    "rules). With --epsg, each row whose code is all digits is compared with the EPSG\n"
    "ellipsoid of that code in PROJ's database: its name, a within 0.1 mm and 1/f\n"
    "within 1e-8 (1/f derived from a and b where EPSG defines b).\n"
    "--format csv prints a header line and the fields row,code,name,finding,detail.\n"
    "Exit status: 0 clean, 1 findings, 2 an error.\n"};

struct TCheckArguments {
  bool epsg = false;
  bool csv = false;
};

std::optional<TCheckArguments> Parse(const std::vector<std::string>& arguments) {
  TCheckArguments parsed;
  bool hasFormat = false;
  for (std::size_t index = 0; index < arguments.size(); ++index) {
    if (arguments[index] == "--epsg" && !parsed.epsg) {
      parsed.epsg = true;
    } else if (arguments[index] == "--format" && index + 1 < arguments.size() && !hasFormat &&
               (arguments[index + 1] == "text" || arguments[index + 1] == "csv")) {
      parsed.csv = arguments[++index] == "csv";
      hasFormat = true;
    } else {
      return std::nullopt;
    }
  }
  return parsed;
}

}  // namespace

int main(int argc, char** argv) {
  const auto arguments = ArgumentsOf(argc, argv);
  if (AnsweredHelpOrVersion(kProgram, arguments)) return 0;
  const std::optional<TCheckArguments> parsed = Parse(arguments);
  if (!parsed) {
    ComplainOfUsage(kProgram, "expects [--epsg] [--format text|csv]");
    return 2;
  }
  try {
    const std::vector<TEllipsoidRow> rows = ReadEllipsoidRows(DatabaseFilePath());
    std::vector<TFinding> findings = CheckTable(rows);
    if (parsed->epsg) {
      const std::vector<TFinding> epsg = CheckAgainstEpsg(rows);
      findings.insert(findings.end(), epsg.begin(), epsg.end());
      std::stable_sort(findings.begin(), findings.end(), [](const TFinding& a, const TFinding& b) {
        return a.row->position < b.row->position;
      });
    }
    if (parsed->csv)
      PrintCsv(std::cout, findings);
    else
      PrintText(std::cout, findings);
    return findings.empty() ? 0 : 1;
  } catch (const std::exception& error) {
    Complain(kProgram, error.what());
    return 2;
  }
}
