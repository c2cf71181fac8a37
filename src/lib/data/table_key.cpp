#include "lib/data/table_key.h"

#include <sqlite3.h>

#include "lib/data/database_error.h"
#include "lib/data/update_sql.h"
#include "lib/row_identity/row_identity.h"

namespace {

using TResultRows = std::vector<std::vector<std::string>>;

// Runs `sql` with sqlite3_exec and collects its rows as texts (null as "").
TResultRows QueryRows(sqlite3* handle, const std::string& sql) {
  TResultRows rows;
  auto collect = [](void* out, int count, char** values, char**) {
    auto& table = *static_cast<TResultRows*>(out);
    table.emplace_back();
    for (int i = 0; i < count; ++i) table.back().emplace_back(values[i] ? values[i] : "");
    return 0;
  };
  char* error = nullptr;
  if (sqlite3_exec(handle, sql.c_str(), collect, &rows, &error) != SQLITE_OK) {
    sqlite3_free(error);
    throw EDatabaseError(sqlite3_errmsg(handle));
  }
  return rows;
}

// The table's name as the schema holds it: a quoted name without its quotes.
std::string Unquoted(const std::string& name) {
  if (name.size() >= 2) {
    const char open = name.front();
    const char close = open == '[' ? ']' : open;
    if ((open == '"' || open == '`' || open == '[') && name.back() == close) {
      std::string inner;
      for (size_t i = 1; i + 1 < name.size(); ++i) {
        inner += name[i];
        if (name[i] == close && close != ']' && name[i + 1] == close) ++i;
      }
      return inner;
    }
  }
  return name;
}

}  // namespace

TTableKey FindTableKey(sqlite3* handle, const std::string& table) {
  TTableKey key;
  std::vector<std::string> columnNames;
  // Columns of a composite key carry their position in the key (1, 2, ...);
  // every one of them belongs to the key.
  for (const auto& column : QueryRows(handle, "PRAGMA table_info(" + table + ");")) {
    if (column.size() >= 2) columnNames.push_back(column[1]);
    if (column.size() >= 6 && !column[5].empty() && column[5] != "0")
      key.columns.push_back(column[1]);
  }
  for (const auto& index : QueryRows(handle, "PRAGMA index_list(" + table + ");")) {
    if (index.size() < 2) continue;
    std::vector<std::string> columns;
    for (const auto& info :
         QueryRows(handle, "PRAGMA index_info(" + QuoteIdentifier(index[1]) + ");")) {
      if (info.size() >= 3) columns.push_back(info[2]);
    }
    if (!key.columns.empty() && columns == key.columns) key.primaryIndex = index[1];
  }
  key.rowidName = FreeRowidAlias(handle, Unquoted(table), columnNames);
  return key;
}
