#include "lib/check/check_database.h"

#include <vector>

#include "lib/check/group_checks.h"
#include "lib/check/table_checks.h"

namespace {

// Whether a unique index on CODE alone, and on all rows, keeps any two rows
// from having one code: the sample's PRIMARY KEY, say.
bool CodesUnique(const TPlainDatabase& file) {
  TPlainStatement indexes(
      file, "SELECT name FROM pragma_index_list('ELLIPSOIDS') WHERE \"unique\" AND NOT partial");
  while (indexes.Step()) {
    TPlainStatement columns(file, "SELECT name FROM pragma_index_info(?1)");
    columns.BindText(1, reinterpret_cast<const char*>(sqlite3_column_text(indexes.Handle(), 0)));
    int count = 0;
    bool code = false;
    while (columns.Step()) {
      ++count;
      const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(columns.Handle(), 0));
      code = name != nullptr && sqlite3_stricmp(name, "CODE") == 0;
    }
    if (count == 1 && code) return true;
  }
  return false;
}

}  // namespace

TCheckSummary CheckDatabase(const std::string& database, const TEpsgReference* epsg,
                            const std::function<void(const TFinding&)>& report) {
  // One thread uses the connection: SQLite need not lock a mutex for each
  // value read.
  const TPlainDatabase file(database, TPlainDatabase::TForReading{SQLITE_OPEN_NOMUTEX});
  file.Exec("BEGIN");  // both passes see the same rows
  TEllipsoidRowReader reader(file);
  TPlainStatement count(file, "SELECT COUNT(*) FROM ELLIPSOIDS");
  count.Step();
  TGroupChecks groups(std::size_t(sqlite3_column_int64(count.Handle(), 0)), CodesUnique(file));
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
