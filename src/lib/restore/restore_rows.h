// Putting the rows of one code back from a safety copy.
#pragma once

#include <stdexcept>
#include <string>

// The database was locked by another program; nothing was written.
class TDatabaseLocked : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class TRestoreOutcome { Restored, NotInCopy, CodeExists };

struct TRestoreResult {
  TRestoreOutcome outcome;
  int restored = 0;  // rows taken from the copy
  int replaced = 0;  // rows with the code in the database before
};

// `copy` when that names a file; else, for a bare name, that name in
// `copyDirectory`. Throws when neither is a file.
std::string FindCopy(const std::string& copy, const std::string& copyDirectory);

// "49 rows", or what kept the rows from being counted.
std::string RowCountText(const std::string& copy);

// In one transaction on `database`: refuses when the copy has no row with
// `code`, or when the database has one and `replace` is false; otherwise
// deletes the database's rows with `code` and inserts the copy's, every
// column as the copy holds it. Throws TDatabaseLocked when another program
// holds the file, std::runtime_error on any other failure; the database is
// unchanged unless the result is Restored.
TRestoreResult RestoreRows(const std::string& copy, const std::string& database,
                           const std::string& code, bool replace);
