#include "lib/restore/restore_rows.h"

#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "lib/restore/sql_literal.h"
#include "lib/user_database/code_form.h"
#include "lib/user_database/read_session.h"
#include "lib/user_database/stored_value.h"
#include "lib/user_database/write_session.h"

namespace {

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

// The rows whose code is `code` as `database`'s CODE stores it.
TRows RowsOfCode(const TPlainDatabase& database, const std::string& code) {
  const std::string stored = TCodeForm(database).Stored(code);
  TPlainStatement select(database,
                         "SELECT * FROM ELLIPSOIDS WHERE " + std::string(kCodeText) + " = ?1");
  select.BindText(1, stored);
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

// Each row's values as literals, in the order of `columns`.
std::vector<std::vector<std::string>> Literals(const TRows& rows,
                                               const std::vector<std::string>& columns) {
  std::vector<std::vector<std::string>> literals;
  for (const auto& row : rows.rows) {
    auto& texts = literals.emplace_back();
    for (const std::string& column : columns)
      texts.push_back(SqlLiteral(row[IndexOf(rows.columns, column)].get()));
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

// Each row's values as stored, in the order of `columns`, sorted: equal for
// two sets of rows exactly when they hold the same values, whatever order
// the table lists them in.
std::vector<std::vector<std::string>> SortedKeys(const TRows& rows,
                                                 const std::vector<std::string>& columns) {
  std::vector<std::vector<std::string>> keys;
  for (const auto& row : rows.rows) {
    auto& values = keys.emplace_back();
    for (const std::string& column : columns)
      values.push_back(StoredValueKey(row[IndexOf(rows.columns, column)].get()));
  }
  std::sort(keys.begin(), keys.end());
  return keys;
}

// Decides what the restore does from the rows the database has now.
TRestoreResult Decide(const TPlainDatabase& database, const std::string& code, const TRows& found,
                      bool replace) {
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
  if (SortedKeys(current, result.columns) == SortedKeys(found, result.columns))
    result.outcome = TRestoreOutcome::Unchanged;
  else if (result.replaced > 0 && !replace)
    result.outcome = TRestoreOutcome::CodeExists;
  return result;
}

// Deletes the rows with `code` and inserts the copy's, checking each
// statement; "" when the rows with `code` are then the copy's, else what
// went wrong.
std::string Write(const TWriteSession& session, const std::string& code, const TRows& found,
                  const TRestoreResult& result) {
  const TPlainDatabase& database = session.File();
  TPlainStatement remove(database,
                         "DELETE FROM ELLIPSOIDS WHERE " + std::string(kCodeText) + " = ?1");
  remove.BindText(1, TCodeForm(database).Stored(code));
  remove.Run();
  std::string difference = session.ChangeDifference(result.replaced, "the delete");
  TPlainStatement insert(database, InsertStatement(found.columns));
  for (std::size_t index = 0; difference.empty() && index < found.rows.size(); ++index) {
    sqlite3_reset(insert.Handle());
    for (std::size_t column = 0; column < found.rows[index].size(); ++column)
      sqlite3_bind_value(insert.Handle(), int(column + 1), found.rows[index][column].get());
    insert.Run();
    difference = session.ChangeDifference(1, "the insert of row " + std::to_string(index + 1));
  }
  if (difference.empty() &&
      SortedKeys(RowsOfCode(database, code), result.columns) != SortedKeys(found, result.columns))
    difference = "after the writes the rows with the code are not the copy's (a trigger?)";
  return difference;
}

// A dry run reads in one read transaction. A restore holds the file from its
// first read to its commit: what it decided on, what the safety copy holds
// and what it writes over are the same rows.
TRestoreResult WriteRows(const std::string& path, const std::string& code, const TRows& found,
                         bool replace, bool dryRun) {
  if (dryRun) {
    const TReadSession reading(path);
    return Decide(reading.File(), code, found, replace);
  }
  const TWriteSession session(path);
  session.BeginRead();
  TRestoreResult result = Decide(session.File(), code, found, replace);
  session.EndRead();
  if (result.outcome != TRestoreOutcome::Restored) return result;

  result.copy = session.TakeSafetyCopy();
  session.BeginWrite();
  result.difference = Write(session, code, found, result);
  if (!result.difference.empty()) {
    session.Rollback();
    result.outcome = TRestoreOutcome::WriteRefused;
    return result;
  }
  session.Commit([&] {
    return SortedKeys(RowsOfCode(session.File(), code), result.columns) ==
           SortedKeys(found, result.columns);
  });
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
    const TReadSession reading(copy, TReadSession::TSafetyCopy{});
    TPlainStatement count(reading.File(), "SELECT COUNT(*) FROM ELLIPSOIDS");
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
  const TRows found = RowsOfCode(TReadSession(copy, TReadSession::TSafetyCopy{}).File(), code);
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
