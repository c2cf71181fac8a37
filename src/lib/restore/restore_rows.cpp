#include "lib/restore/restore_rows.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <memory>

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

TRows RowsOfCode(const TPlainDatabase& database, const std::string& code) {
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

// SQLite compares identifiers without regard to ASCII case.
std::string Folded(std::string name) {
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return name;
}

// The index of `column` in `columns`, or columns.size().
std::size_t IndexOf(const std::vector<std::string>& columns, const std::string& column) {
  const auto found = std::find_if(columns.begin(), columns.end(), [&](const std::string& other) {
    return Folded(other) == Folded(column);
  });
  return std::size_t(found - columns.begin());
}

// What keeps the copy's rows from being put back whole, or "".
std::string ColumnDifference(const std::vector<std::string>& database,
                             const std::vector<std::string>& copy) {
  for (const std::string& column : database)
    if (IndexOf(copy, column) == copy.size())
      return "the copy's table lacks the column " + column + " that the database has";
  for (const std::string& column : copy)
    if (IndexOf(database, column) == database.size())
      return "the copy's table has the column " + column + " that the database lacks";
  return "";
}

std::string Literal(sqlite3_value* value) {
  switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
      return std::to_string(sqlite3_value_int64(value));
    case SQLITE_FLOAT: {
      char text[32];
      const auto end = std::to_chars(text, text + sizeof text, sqlite3_value_double(value)).ptr;
      std::string number(text, end);
      // A whole REAL shows its type, as SQLite's quote() does.
      if (number.find_first_of(".eEni") == std::string::npos) number += ".0";
      return number;
    }
    case SQLITE_TEXT: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
      std::string quoted = "'";
      for (int index = 0; index < sqlite3_value_bytes(value); ++index) {
        const auto byte = static_cast<unsigned char>(text[index]);
        if (byte < 0x20 || byte == 0x7f) {
          char escaped[5];
          std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
          quoted += escaped;
        } else {
          quoted += text[index] == '\'' ? std::string("''") : std::string(1, text[index]);
        }
      }
      return quoted + "'";
    }
    case SQLITE_BLOB: {
      const auto* bytes = static_cast<const unsigned char*>(sqlite3_value_blob(value));
      std::string hex = "X'";
      for (int index = 0; index < sqlite3_value_bytes(value); ++index) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02X", bytes[index]);
        hex += pair;
      }
      return hex + "'";
    }
    default:
      return "NULL";
  }
}

// Each row's values as literals, in the order of `columns`.
std::vector<std::vector<std::string>> Literals(const TRows& rows,
                                               const std::vector<std::string>& columns) {
  std::vector<std::vector<std::string>> literals;
  for (const auto& row : rows.rows) {
    auto& texts = literals.emplace_back();
    for (const std::string& column : columns)
      texts.push_back(Literal(row[IndexOf(rows.columns, column)].get()));
  }
  return literals;
}

std::string InsertStatement(const std::vector<std::string>& columns) {
  std::string names, marks;
  for (const std::string& column : columns) {
    names += (names.empty() ? "" : ", ") + QuotedIdentifier(column);
    marks += marks.empty() ? "?" : ", ?";
  }
  return "INSERT INTO ELLIPSOIDS (" + names + ") VALUES (" + marks + ")";
}

// Decides, and writes unless `dryRun`, inside one transaction (BEGIN
// IMMEDIATE to write); anything that fails before COMMIT has succeeded is
// rolled back when the connection closes.
TRestoreResult WriteRows(const std::string& path, const std::string& code, const TRows& found,
                         bool replace, bool dryRun) {
  const TPlainDatabase database = dryRun ? TPlainDatabase(path, TPlainDatabase::TForReading{})
                                         : TPlainDatabase(path, SQLITE_OPEN_READWRITE);
  database.Exec(dryRun ? "BEGIN" : "BEGIN IMMEDIATE");
  const TRows current = RowsOfCode(database, code);
  TRestoreResult result;
  result.restored = int(found.rows.size());
  result.replaced = int(current.rows.size());
  result.difference = ColumnDifference(current.columns, found.columns);
  if (!result.difference.empty()) {
    result.outcome = TRestoreOutcome::ColumnsDiffer;
    return result;
  }
  result.columns = current.columns;
  result.before = Literals(current, current.columns);
  result.after = Literals(found, current.columns);
  if (result.replaced > 0 && !replace) result.outcome = TRestoreOutcome::CodeExists;
  if (result.outcome != TRestoreOutcome::Restored || dryRun) return result;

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
    const TPlainDatabase database(copy, TPlainDatabase::TUnchangingFile{});
    TPlainStatement count(database, "SELECT COUNT(*) FROM ELLIPSOIDS");
    count.Step();
    const int rows = sqlite3_column_int(count.Handle(), 0);
    return std::to_string(rows) + (rows == 1 ? " row" : " rows");
  } catch (const TSqliteError& error) {
    return "unreadable (" + error.Text() + ")";
  }
}

TRestoreResult RestoreRows(const std::string& copy, const std::string& database,
                           const std::string& code, bool replace, bool dryRun) {
  if (!IsFile(database)) throw std::runtime_error(database + ": no such database file");
  // A copy is never written; nor is a journal beside it read or made.
  const TRows found = RowsOfCode(TPlainDatabase(copy, TPlainDatabase::TUnchangingFile{}), code);
  if (found.rows.empty()) {
    TRestoreResult result;
    result.outcome = TRestoreOutcome::NotInCopy;
    return result;
  }
  try {
    return WriteRows(database, code, found, replace, dryRun);
  } catch (const TSqliteError& error) {
    if (error.Locked()) throw TDatabaseLocked(error.what());
    throw;
  }
}
