// How a program names a row of a table so that it finds that row again and
// no other: the one resolution the window and every companion program use.
#pragma once

#include <string>
#include <vector>

struct sqlite3;

// The first of SQLite's rowid aliases (rowid, _rowid_, oid) that no column of
// `table` takes, compared as SQLite compares identifiers (ASCII letters in
// any case): selected under that name, a column reads each row's rowid. Empty
// when the table has no rowid (WITHOUT ROWID, or not a table) or when every
// alias is a column's name; then only the table's primary key names a row.
// `columnNames` are the table's columns; `table` is its name unquoted.
std::string FreeRowidAlias(sqlite3* handle, const std::string& table,
                           const std::vector<std::string>& columnNames);
