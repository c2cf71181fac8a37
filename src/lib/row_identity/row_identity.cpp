#include "lib/row_identity/row_identity.h"

#include <sqlite3.h>

std::string FreeRowidAlias(sqlite3* handle, const std::string& table,
                           const std::vector<std::string>& columnNames) {
  for (const char* alias : {"rowid", "_rowid_", "oid"}) {
    bool taken = false;
    for (const std::string& column : columnNames)
      taken |= sqlite3_stricmp(column.c_str(), alias) == 0;
    if (taken) continue;
    // SQLite answers for an alias that no column takes only when the table
    // has a rowid.
    const int found = sqlite3_table_column_metadata(handle, nullptr, table.c_str(), alias, nullptr,
                                                    nullptr, nullptr, nullptr, nullptr);
    return found == SQLITE_OK ? alias : "";
  }
  return "";
}
