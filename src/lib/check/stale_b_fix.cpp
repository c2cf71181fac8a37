#include "lib/check/stale_b_fix.h"

#include <stdexcept>

#include "lib/check/table_checks.h"
#include "lib/safety_copies/safety_copies.h"

namespace {

TStaleBFix StaleRows(const TPlainDatabase& file) {
  TEllipsoidRowReader reader(file);
  TEllipsoidRow row;
  TStaleBFix fix;
  while (reader.Next(row)) {
    std::optional<double> derived;
    try {
      derived = StaleSemiMinorAxis(row);
    } catch (const std::exception& error) {
      fix.leftAsTheyAre.push_back(UnderivableSemiMinorAxis(row, error));
      continue;
    }
    if (derived)
      fix.changes.push_back(
          {row.position, row.code, row.name, row.a, row.invF, row.b.number, *derived});
  }
  return fix;
}

// The value as the row holds it, so that `IS` finds that row.
void Bind(sqlite3_stmt* statement, int index, const TCell& cell) {
  switch (cell.type) {
    case SQLITE_INTEGER:
      sqlite3_bind_int64(statement, index, static_cast<sqlite3_int64>(cell.number));
      break;
    case SQLITE_FLOAT:
      sqlite3_bind_double(statement, index, cell.number);
      break;
    case SQLITE_TEXT:
      sqlite3_bind_text(statement, index, cell.text.data(), int(cell.text.size()),
                        SQLITE_TRANSIENT);
      break;
    case SQLITE_BLOB:
      sqlite3_bind_blob(statement, index, cell.text.data(), int(cell.text.size()),
                        SQLITE_TRANSIENT);
      break;
    default:
      sqlite3_bind_null(statement, index);
  }
}

}  // namespace

TStaleBFix FixStaleSemiMinorAxes(const std::string& database) {
  const TPlainDatabase file(database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
  // EXCLUSIVE waits up to two seconds for other programs' reads (the open
  // editor's): the file is known to be free before a copy is taken.
  file.Exec("BEGIN EXCLUSIVE");
  TStaleBFix found = StaleRows(file);
  file.Exec("ROLLBACK");
  if (found.changes.empty()) return found;

  try {
    TakeSafetyCopy(database);
  } catch (const std::exception& error) {
    throw std::runtime_error(std::string("no safety copy taken, nothing changed: ") + error.what());
  }

  file.Exec("BEGIN EXCLUSIVE");
  TStaleBFix fix = StaleRows(file);  // as the rows are now
  // The row is found by its values: this works for a table of any key, and
  // identical rows get the same B.
  TPlainStatement update(file,
                         "UPDATE ELLIPSOIDS SET B = ?1 WHERE CODE IS ?2 AND A IS ?3 AND B IS ?4 "
                         "AND INV_F IS ?5");
  for (const TStaleBChange& change : fix.changes) {
    sqlite3_reset(update.Handle());
    sqlite3_bind_double(update.Handle(), 1, change.newB);
    Bind(update.Handle(), 2, change.code);
    Bind(update.Handle(), 3, change.a);
    sqlite3_bind_double(update.Handle(), 4, change.oldB);
    Bind(update.Handle(), 5, change.invF);
    update.Run();
  }
  file.Exec("COMMIT");
  return fix;
}
