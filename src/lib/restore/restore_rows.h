// Putting the rows of one code back from a safety copy.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "lib/safety_copies/safety_copies.h"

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
  Unchanged,      // the database holds the copy's rows already: nothing to write
  WriteRefused,   // a statement did not change what it was meant to: all rolled back
};

struct TRestoreResult {
  TRestoreOutcome outcome = TRestoreOutcome::Restored;
  int restored = 0;  // rows taken from the copy
  int replaced = 0;  // rows with the code in the database before
  // ColumnsDiffer: "the copy lacks the column X" and the like; WriteRefused:
  // what the statement did instead ("the insert of row 1 changed 0 rows").
  std::string difference;
  // The safety copy taken, or found to hold the file as it is, before the
  // write (Restored, not a dry run).
  TCopyResult copy{TCopyOutcome::NoDatabase, "", {}};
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
// `code` and `replace` is false; does nothing when the database holds the
// copy's rows already; otherwise takes a safety copy of the database (as the
// launcher does, through the same connection) and deletes the database's
// rows with `code` and inserts the copy's, every column as the copy holds
// it. The database is held for this program alone from its first read to
// its commit (see write_session.h). Each statement is checked for what it
// changed, and the rows with `code` must then be the copy's: otherwise
// everything is rolled back (WriteRefused). A `dryRun` decides the same way
// in one read transaction (also beside the open editor) and writes nothing.
// Throws TDatabaseLocked when another program holds the file,
// std::runtime_error on any other failure (no safety copy: "no safety copy
// taken, ..."); the database is unchanged unless the result is Restored and
// `dryRun` is false.
TRestoreResult RestoreRows(const std::string& copy, const std::string& database,
                           const std::string& code, bool replace, bool dryRun = false);
