// The primary key of a table, as SQLite's schema pragmas report it.
#pragma once

#include <string>
#include <vector>

struct sqlite3;

struct TTableKey {
  // The primary key's columns, in the table's column order; empty without a key.
  std::vector<std::string> columns;
  // The index whose columns are exactly the key's; empty without one.
  std::string primaryIndex;
  // A name under which a select of the table reads each row's rowid (one of
  // rowid, _rowid_ and oid that no column of the table takes); empty for a
  // WITHOUT ROWID table, whose primary key identifies its rows instead.
  std::string rowidName;
};

// Asks "PRAGMA table_info", "PRAGMA index_list" and one "PRAGMA index_info"
// per index, in that order; whether the table has a rowid comes from its
// schema without a statement. Throws EDatabaseError with SQLite's message.
TTableKey FindTableKey(sqlite3* handle, const std::string& table);
