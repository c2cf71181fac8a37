#include "lib/check/stale_b_fix.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <stdexcept>

#include "lib/check/table_checks.h"
#include "lib/plain_sqlite/exclusive_hold.h"

namespace {

struct ValueFree {
  void operator()(sqlite3_value* value) const { sqlite3_value_free(value); }
};
using TOwnedValue = std::unique_ptr<sqlite3_value, ValueFree>;

// A change as read, with what finds its row again: the rowid, and B exactly
// as SQLite held it, so that a row changed since matches nothing.
struct TPlannedChange {
  TStaleBChange change;
  sqlite3_int64 rowid;
  TOwnedValue oldB;
};

struct TScan {
  std::vector<TPlannedChange> planned;
  std::vector<TFinding> left;
  std::set<std::string> codesSeen;
};

bool Wanted(const TEllipsoidRow& row, const std::vector<std::string>& codes) {
  return codes.empty() || (!row.code.IsNull() &&
                           std::find(codes.begin(), codes.end(), row.code.text) != codes.end());
}

// Why a B derived from the row's A and INV_F cannot be trusted; none when it
// can. The reasons are the checker's own findings on A and INV_F.
std::vector<std::string> DistrustReasons(const TEllipsoidRow& row, double derived,
                                         const TEpsgReference* epsg) {
  std::vector<TFinding> findings;
  CheckRow(row, findings);
  if (epsg != nullptr) epsg->Check(row, findings);
  std::vector<std::string> reasons;
  for (const TFinding& finding : findings)
    if (finding.kind == "implausible-a" || finding.kind == "implausible-inv-f" ||
        finding.kind == "epsg-a" || finding.kind == "epsg-inv-f")
      reasons.push_back(finding.detail);
  if (reasons.empty() && !(std::isfinite(derived) && derived > 0 && derived < row.a.number))
    reasons.push_back("A and INV_F give B = " + NumberText(derived) + " m, not between 0 and A");
  return reasons;
}

TScan Scan(const TPlainDatabase& file, const TStaleBFixOptions& options,
           const TEpsgReference* epsg) {
  TEllipsoidRowReader reader(file, true);
  TEllipsoidRow row;
  TScan scan;
  while (reader.Next(row)) {
    if (!Wanted(row, options.codes)) continue;
    scan.codesSeen.insert(row.code.text);
    std::optional<double> derived;
    try {
      derived = StaleSemiMinorAxis(row);
    } catch (const std::exception& error) {
      TFinding left = UnderivableSemiMinorAxis(row, error);
      left.detail += "; left as it is";
      scan.left.push_back(std::move(left));
      continue;
    }
    if (!derived) continue;
    const std::vector<std::string> reasons = DistrustReasons(row, *derived, epsg);
    if (!reasons.empty()) {
      std::string detail = "B " + NumberText(row.b.number) + " m left as it is: ";
      for (std::size_t index = 0; index < reasons.size(); ++index)
        detail += (index == 0 ? "" : "; ") + reasons[index];
      scan.left.push_back(FindingOf(row, "stale-b", detail));
      continue;
    }
    scan.planned.push_back({{row.position, row.code, row.name, row.b.number, *derived},
                            sqlite3_value_int64(reader.Value(5)),
                            TOwnedValue(sqlite3_value_dup(reader.Value(3)))});
  }
  return scan;
}

TFinding FailedWrite(const TStaleBChange& change, const std::string& detail) {
  return {change.position, change.code, change.name, "stale-b", detail};
}

// Sets each planned B, checking what each statement did: the update changed
// exactly its one row, and the row then holds the new B (a trigger may
// ignore the update or write another value). Returns the writes that did not.
std::vector<TFinding> Write(const TPlainDatabase& file,
                            const std::vector<TPlannedChange>& planned) {
  TPlainStatement update(file, "UPDATE ELLIPSOIDS SET B = ?1 WHERE rowid = ?2 AND B IS ?3");
  TPlainStatement reread(file, "SELECT B FROM ELLIPSOIDS WHERE rowid = ?1");
  std::vector<TFinding> failed;
  for (const TPlannedChange& plan : planned) {
    const TStaleBChange& change = plan.change;
    sqlite3_reset(update.Handle());
    sqlite3_bind_double(update.Handle(), 1, change.newB);
    sqlite3_bind_int64(update.Handle(), 2, plan.rowid);
    sqlite3_bind_value(update.Handle(), 3, plan.oldB.get());
    update.Run();
    const int changed = sqlite3_changes(file.Handle());
    if (changed != 1) {
      failed.push_back(FailedWrite(change, "the update of B changed " + std::to_string(changed) +
                                               " rows instead of this one (a trigger?)"));
      continue;
    }
    sqlite3_reset(reread.Handle());
    sqlite3_bind_int64(reread.Handle(), 1, plan.rowid);
    const bool found = reread.Step();
    const int type = found ? sqlite3_column_type(reread.Handle(), 0) : SQLITE_NULL;
    const double now = sqlite3_column_double(reread.Handle(), 0);
    if (!found || (type != SQLITE_FLOAT && type != SQLITE_INTEGER) || now != change.newB)
      failed.push_back(FailedWrite(
          change, "after the update B is not " + NumberText(change.newB) + " m (a trigger?)"));
  }
  return failed;
}

void Sort(std::vector<TFinding>& findings) {
  std::stable_sort(findings.begin(), findings.end(),
                   [](const TFinding& a, const TFinding& b) { return a.position < b.position; });
}

TStaleBFix Outcome(TScan& scan, const TStaleBFixOptions& options) {
  TStaleBFix fix;
  for (TPlannedChange& plan : scan.planned) fix.changes.push_back(plan.change);
  fix.leftAsTheyAre = std::move(scan.left);
  for (const std::string& code : options.codes)
    if (!scan.codesSeen.contains(code) &&
        std::find(fix.codesNotFound.begin(), fix.codesNotFound.end(), code) ==
            fix.codesNotFound.end())
      fix.codesNotFound.push_back(code);
  return fix;
}

}  // namespace

TStaleBFix FixStaleSemiMinorAxes(const std::string& database, const TStaleBFixOptions& options,
                                 const TEpsgReference* epsg) {
  if (options.dryRun) {
    const TPlainDatabase file(database, TPlainDatabase::TForReading{SQLITE_OPEN_NOMUTEX});
    file.Exec("BEGIN");
    TScan scan = Scan(file, options, epsg);
    return Outcome(scan, options);
  }
  const TPlainDatabase file(database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
  // From here to the connection's close no other program reads or writes
  // the file: what is read is what is copied and what is written over.
  HoldExclusively(file);
  file.Exec("BEGIN");
  TScan scan = Scan(file, options, epsg);
  file.Exec("COMMIT");  // a read; the hold outlives it
  TStaleBFix fix = Outcome(scan, options);
  if (scan.planned.empty()) return fix;

  try {
    fix.copy = TakeSafetyCopy(file);
  } catch (const std::exception& error) {
    throw std::runtime_error(std::string("no safety copy taken, nothing changed: ") + error.what());
  }
  file.Exec("BEGIN");
  fix.failedWrites = Write(file, scan.planned);
  if (!fix.failedWrites.empty()) {
    file.Exec("ROLLBACK");
    fix.changes.clear();
    Sort(fix.failedWrites);
    return fix;
  }
  file.Exec("COMMIT");
  return fix;
}
