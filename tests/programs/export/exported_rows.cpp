/*
 * Reads rows straight through SQLite, giving the tests figures to compare with what the exported
 * file yields, and compares doubles as hex bytes so that no rounding in text hides a difference.
 */
#include "programs/export/exported_rows.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstring>

std::vector<ExportedRow> SelectedRows(const std::string& database, const std::string& sql) {
  std::vector<ExportedRow> rows;
  sqlite3* db = nullptr;
  sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* select = nullptr;
  sqlite3_prepare_v2(db, sql.c_str(), -1, &select, nullptr);
  // SQLite's text pointers last only until the next step, so each row copies them into its
  // strings.
  while (sqlite3_step(select) == SQLITE_ROW)
    rows.push_back({reinterpret_cast<const char*>(sqlite3_column_text(select, 0)),
                    reinterpret_cast<const char*>(sqlite3_column_text(select, 1)),
                    sqlite3_column_double(select, 2), sqlite3_column_double(select, 3)});
  sqlite3_finalize(select);
  sqlite3_close(db);
  return rows;
}

CommandResult WithAuxDb(const std::string& file, std::vector<std::string> command) {
  // env sets the variable for the child alone; the test's own environment stays unchanged.
  command.insert(command.begin(), {"/usr/bin/env", "PROJ_AUX_DB=" + file});
  return RunCommand(command);
}

std::string DoubleBytes(double value) {
  unsigned char bytes[sizeof value];
  std::memcpy(bytes, &value, sizeof value);
  std::string hex;
  char pair[3];
  // Bytes go in memory order: on a little-endian machine 1.0 gives 000000000000f03f, matching
  // Python's '<d'.
  for (unsigned char byte : bytes) {
    std::snprintf(pair, sizeof pair, "%02x", byte);
    hex += pair;
  }
  return hex;
}
