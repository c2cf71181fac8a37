#include "lib/check/stale_b_fix.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <stdexcept>

#include "lib/check/table_checks.h"
#include "lib/figures/stored_semi_minor_axis.h"
#include "lib/user_database/code_form.h"
#include "lib/user_database/read_session.h"
#include "lib/user_database/row_key.h"
#include "lib/user_database/write_session.h"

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

// The codes asked for, as CODE stores them; empty for every row.
std::set<std::string> StoredCodes(const TPlainDatabase& file,
                                  const std::vector<std::string>& typed) {
  std::set<std::string> stored;
  if (typed.empty()) return stored;
  TCodeForm form(file);
  for (const std::string& code : typed) stored.insert(form.Stored(code));
  return stored;
}

bool Wanted(const TEllipsoidRow& row, const std::set<std::string>& codes) {
  return codes.empty() || (!row.code.IsNull() && codes.contains(row.code.text));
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

// Reads the rows to fix; `rowidAlias` names each for the write (none for a
// dry run, which writes nothing).
TScan Scan(const TPlainDatabase& file, const TStaleBFixOptions& options, const TEpsgReference* epsg,
           const std::string& rowidAlias) {
  const std::set<std::string> codes = StoredCodes(file, options.codes);
  TEllipsoidRowReader reader(file, rowidAlias);
  TEllipsoidRow row;
  TScan scan;
  while (reader.Next(row)) {
    if (!Wanted(row, codes)) continue;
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
    // The B Apply would write for this row, not the checker's derivation
    // from the binary doubles (within the tolerance of it).
    const double newB = SemiMinorAxisOfStored(row.a.number, row.invF.number);
    scan.planned.push_back({{row.position, row.code, row.name, row.b.number, newB},
                            rowidAlias.empty() ? 0 : sqlite3_value_int64(reader.Value(5)),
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
std::vector<TFinding> Write(const TPlainDatabase& file, const std::string& rowidAlias,
                            const std::vector<TPlannedChange>& planned) {
  TPlainStatement update(file,
                         "UPDATE ELLIPSOIDS SET B = ?1 WHERE " + rowidAlias + " = ?2 AND B IS ?3");
  TPlainStatement reread(file, "SELECT B FROM ELLIPSOIDS WHERE " + rowidAlias + " = ?1");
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

// Whether every planned row holds its new B now: the re-read after a commit
// that SQLite reported as failed.
bool AllHoldTheirNewB(const TPlainDatabase& file, const std::string& rowidAlias,
                      const std::vector<TPlannedChange>& planned) {
  TPlainStatement reread(file, "SELECT B FROM ELLIPSOIDS WHERE " + rowidAlias + " = ?1");
  for (const TPlannedChange& plan : planned) {
    sqlite3_reset(reread.Handle());
    sqlite3_bind_int64(reread.Handle(), 1, plan.rowid);
    if (!reread.Step() || sqlite3_column_type(reread.Handle(), 0) != SQLITE_FLOAT ||
        sqlite3_column_double(reread.Handle(), 0) != plan.change.newB)
      return false;
  }
  return true;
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
    const TReadSession reading(database);
    TScan scan = Scan(reading.File(), options, epsg, "");
    return Outcome(scan, options);
  }
  // From here to the session's end no other program reads or writes the
  // file: what is read is what is copied and what is written over.
  const TWriteSession session(database);
  const std::string rowidAlias = EllipsoidsRowidAlias(session.File());
  session.BeginRead();
  TScan scan = Scan(session.File(), options, epsg, rowidAlias);
  session.EndRead();
  TStaleBFix fix = Outcome(scan, options);
  if (scan.planned.empty()) return fix;

  fix.copy = session.TakeSafetyCopy();
  session.BeginWrite();
  fix.failedWrites = Write(session.File(), rowidAlias, scan.planned);
  if (!fix.failedWrites.empty()) {
    session.Rollback();
    fix.changes.clear();
    Sort(fix.failedWrites);
    return fix;
  }
  session.Commit([&] { return AllHoldTheirNewB(session.File(), rowidAlias, scan.planned); });
  return fix;
}
