// The rows of ELLIPSOIDS as the checker reads them: each value with the type
// SQLite holds it in.
#pragma once

#include <string>
#include <vector>

struct TCell {
  int type;           // SQLITE_NULL, SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT or SQLITE_BLOB
  std::string text;   // the value as SQLite renders it as text
  double number = 0;  // for SQLITE_INTEGER and SQLITE_FLOAT

  bool IsNull() const;
  bool IsNumber() const;
};

struct TEllipsoidRow {
  int position;  // 1 for the first row the table lists
  TCell name, code, a, b, invF;
};

// Reads NAME, CODE, A, B and INV_F of every row, in the table's order,
// opening `database` read-only: it works while the editor holds the file, and
// never writes or creates anything. Throws TSqliteError.
std::vector<TEllipsoidRow> ReadEllipsoidRows(const std::string& database);
