// Putting the rows of one code back from a safety copy.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

// The database was locked by another program; nothing was written.
class TDatabaseLocked : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class TRestoreOutcome {
  Restored,       // or, for a dry run, would be
  NotInCopy,      // the copy has no row with the code
  CodeExists,     // the database has, and replacing was not asked for
  ColumnsDiffer,  // the copy's table has not the database's columns
};

struct TRestoreResult {
  TRestoreOutcome outcome = TRestoreOutcome::Restored;
  int restored = 0;  // rows taken from the copy
  int replaced = 0;  // rows with the code in the database before
  // ColumnsDiffer: "the copy lacks the column X" and the like.
  std::string difference;
  // The database's columns in its order, and each row's values in that
  // order as SQL literals ('WGS 84', 6378137.0, NULL, X'00'): those in the
  // database now, and those from the copy.
  std::vector<std::string> columns;
  std::vector<std::vector<std::string>> before, after;
};

// `copy` when that names a file; else, for a bare name, that name in
// `copyDirectory`. Throws when neither is a file.
std::string FindCopy(const std::string& copy, const std::string& copyDirectory);

// "49 rows", or what kept the rows from being counted.
std::string RowCountText(const std::string& copy);

// In one transaction on `database`: refuses when the copy has no row with
// `code`, when its table lacks a column the database's has or has one more
// (its rows cannot be put back whole), or when the database has a row with
// `code` and `replace` is false; otherwise deletes the database's rows with
// `code` and inserts the copy's, every column as the copy holds it. A
// `dryRun` decides the same way on a read-only connection and writes
// nothing. Throws TDatabaseLocked when another program holds the file,
// std::runtime_error on any other failure; the database is unchanged unless
// the result is Restored and `dryRun` is false.
TRestoreResult RestoreRows(const std::string& copy, const std::string& database,
                           const std::string& code, bool replace, bool dryRun = false);
