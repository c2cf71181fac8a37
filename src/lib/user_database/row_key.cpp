/*
 * Collects the column names of ELLIPSOIDS and picks a rowid alias that none of them takes,
 * throwing when there is none.
 */
#include "lib/user_database/row_key.h"

#include <stdexcept>
#include <vector>

#include "lib/row_identity/row_identity.h"

std::string EllipsoidsRowidAlias(const TPlainDatabase& file) {
  std::vector<std::string> columns;
  // A column named rowid hides SQLite's own key of that name, so the choice needs the names;
  // _rowid_ or oid may still be free.
  TPlainStatement info(file, "SELECT name FROM pragma_table_info('ELLIPSOIDS')");
  while (info.Step()) {
    const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(info.Handle(), 0));
    columns.emplace_back(name != nullptr ? name : "");
  }
  std::string alias = FreeRowidAlias(file.Handle(), "ELLIPSOIDS", columns);
  if (alias.empty())
    throw std::runtime_error(file.Path() +
                             ": ELLIPSOIDS has no rowid to name its rows by (a WITHOUT ROWID "
                             "table, or columns named rowid, _rowid_ and oid), so no row of it "
                             "can be written alone");
  return alias;
}
