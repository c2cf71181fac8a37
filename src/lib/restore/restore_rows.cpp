#include "lib/restore/restore_rows.h"

#include <sys/stat.h>

#include <memory>
#include <vector>

#include "lib/plain_sqlite/plain_sqlite.h"

namespace {

constexpr const char* kRowsOfCode = "SELECT * FROM ELLIPSOIDS WHERE CODE = ?1";

bool IsFile(const std::string& path) {
  struct stat file;
  return stat(path.c_str(), &file) == 0 && S_ISREG(file.st_mode);
}

struct ValueFree {
  void operator()(sqlite3_value* value) const { sqlite3_value_free(value); }
};
using TOwnedValue = std::unique_ptr<sqlite3_value, ValueFree>;

// Rows as SQLite holds them, with their column names.
struct TRows {
  std::vector<std::string> columns;
  std::vector<std::vector<TOwnedValue>> rows;
};

TRows RowsOfCode(const std::string& copy, const std::string& code) {
  // A copy is never written; nor is a journal beside it read or made.
  const TPlainDatabase database(copy, SQLITE_OPEN_READONLY);
  TPlainStatement select(database, kRowsOfCode);
  select.BindText(1, code);
  TRows found;
  const int columns = sqlite3_column_count(select.Handle());
  for (int column = 0; column < columns; ++column)
    found.columns.push_back(sqlite3_column_name(select.Handle(), column));
  while (select.Step()) {
    auto& row = found.rows.emplace_back();
    for (int column = 0; column < columns; ++column)
      row.emplace_back(sqlite3_value_dup(sqlite3_column_value(select.Handle(), column)));
  }
  return found;
}

std::string InsertStatement(const std::vector<std::string>& columns) {
  std::string names, marks;
  for (const std::string& column : columns) {
    names += (names.empty() ? "" : ", ") + QuotedIdentifier(column);
    marks += marks.empty() ? "?" : ", ?";
  }
  return "INSERT INTO ELLIPSOIDS (" + names + ") VALUES (" + marks + ")";
}

int CountOfCode(const TPlainDatabase& database, const std::string& code) {
  TPlainStatement count(database, "SELECT COUNT(*) FROM ELLIPSOIDS WHERE CODE = ?1");
  count.BindText(1, code);
  count.Step();
  return sqlite3_column_int(count.Handle(), 0);
}

// Writes inside BEGIN IMMEDIATE; anything that fails before COMMIT has
// succeeded is rolled back when the connection closes.
TRestoreResult WriteRows(const std::string& path, const std::string& code, const TRows& found,
                         bool replace) {
  const TPlainDatabase database(path, SQLITE_OPEN_READWRITE);
  database.Exec("BEGIN IMMEDIATE");
  TRestoreResult result{TRestoreOutcome::Restored, int(found.rows.size()),
                        CountOfCode(database, code)};
  if (result.replaced > 0 && !replace) {
    result.outcome = TRestoreOutcome::CodeExists;
    database.Exec("ROLLBACK");
    return result;
  }
  TPlainStatement remove(database, "DELETE FROM ELLIPSOIDS WHERE CODE = ?1");
  remove.BindText(1, code);
  remove.Run();
  TPlainStatement insert(database, InsertStatement(found.columns));
  for (const auto& row : found.rows) {
    sqlite3_reset(insert.Handle());
    for (std::size_t column = 0; column < row.size(); ++column)
      sqlite3_bind_value(insert.Handle(), int(column + 1), row[column].get());
    insert.Run();
  }
  database.Exec("COMMIT");
  return result;
}

}  // namespace

std::string FindCopy(const std::string& copy, const std::string& copyDirectory) {
  if (IsFile(copy)) return copy;
  if (copy.find('/') == std::string::npos && IsFile(copyDirectory + "/" + copy))
    return copyDirectory + "/" + copy;
  throw std::runtime_error(copy + ": no such copy");
}

std::string RowCountText(const std::string& copy) {
  try {
    const TPlainDatabase database(copy, SQLITE_OPEN_READONLY);
    TPlainStatement count(database, "SELECT COUNT(*) FROM ELLIPSOIDS");
    count.Step();
    const int rows = sqlite3_column_int(count.Handle(), 0);
    return std::to_string(rows) + (rows == 1 ? " row" : " rows");
  } catch (const TSqliteError& error) {
    return "unreadable (" + error.Text() + ")";
  }
}

TRestoreResult RestoreRows(const std::string& copy, const std::string& database,
                           const std::string& code, bool replace) {
  if (!IsFile(database)) throw std::runtime_error(database + ": no such database file");
  const TRows found = RowsOfCode(copy, code);
  if (found.rows.empty()) return {TRestoreOutcome::NotInCopy};
  try {
    return WriteRows(database, code, found, replace);
  } catch (const TSqliteError& error) {
    if (error.Locked()) throw TDatabaseLocked(error.what());
    throw;
  }
}
