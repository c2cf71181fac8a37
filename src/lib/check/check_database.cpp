#include "lib/check/check_database.h"

#include <vector>

#include "lib/check/group_checks.h"
#include "lib/check/table_checks.h"

TCheckSummary CheckDatabase(const std::string& database, const TEpsgReference* epsg,
                            const std::function<void(const TFinding&)>& report) {
  const TPlainDatabase file(database, SQLITE_OPEN_READONLY);
  file.Exec("BEGIN");  // both passes see the same rows
  TEllipsoidRowReader reader(file);
  TGroupChecks groups;
  TCheckSummary summary;
  TEllipsoidRow row;
  std::vector<TFinding> findings;
  while (reader.Next(row)) {
    ++summary.rows;
    findings.clear();
    CheckRow(row, findings);
    if (epsg != nullptr) epsg->Check(row, findings);
    for (const TFinding& finding : findings) report(finding);
    summary.findings += long(findings.size());
    groups.Note(row);
  }
  if (groups.NeedsSecondPass()) {
    reader.Rewind();
    while (reader.Next(row))
      groups.Collect(row, [&] { return epsg != nullptr && epsg->Defines(row); });
    for (const TFinding& finding : groups.Findings()) {
      report(finding);
      ++summary.findings;
    }
  }
  return summary;
}
