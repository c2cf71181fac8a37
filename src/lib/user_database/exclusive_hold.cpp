#include "lib/user_database/exclusive_hold.h"

void HoldExclusively(const TPlainDatabase& database) {
  database.Exec("PRAGMA locking_mode=EXCLUSIVE");
  // In exclusive locking mode the lock a transaction takes outlives it: the
  // empty transaction leaves the connection holding the file, and a read
  // transaction on it (which a safety copy through SQLite's backup needs)
  // can follow without giving anything up.
  database.Exec("BEGIN EXCLUSIVE");
  database.Exec("COMMIT");
}
