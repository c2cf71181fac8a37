// The rows of ELLIPSOIDS as the checker reads them, one at a time: each value
// with the type SQLite holds it in.
#pragma once

#include <cmath>
#include <string>

#include "lib/plain_sqlite/plain_sqlite.h"

struct TCell {
  int type = SQLITE_NULL;  // SQLITE_NULL, _INTEGER, _FLOAT, _TEXT or _BLOB
  std::string text;        // the value as SQLite renders it as text; empty for a
                           // number in A, B or INV_F, which is never shown as read
  double number = 0;       // for SQLITE_INTEGER and SQLITE_FLOAT

  bool IsNull() const { return type == SQLITE_NULL; }
  bool IsNumber() const { return type == SQLITE_INTEGER || type == SQLITE_FLOAT; }
  bool IsBlob() const { return type == SQLITE_BLOB; }
  // A number that is neither infinite nor NaN: a length or a ratio.
  bool IsFiniteNumber() const { return IsNumber() && std::isfinite(number); }
};

struct TEllipsoidRow {
  int position = 0;  // 1 for the first row the table lists
  TCell name, code, a, b, invF;
};

// Steps through NAME, CODE, A, B and INV_F of every row in the table's order
// on `file`, holding one row at a time. Throws TSqliteError. `file` is opened
// with SQLITE_OPEN_NOMUTEX: the values are read through sqlite3_value, which
// needs no mutex only then.
class TEllipsoidRowReader {
 public:
  // `rowidAlias` (see row_key.h): each row's rowid is read too, as
  // Value(5), for a program that writes the row it read.
  explicit TEllipsoidRowReader(const TPlainDatabase& file, const std::string& rowidAlias = "");
  // Fills `row` with the next row (reusing its storage); false after the last.
  bool Next(TEllipsoidRow& row);
  // Starts again at the first row.
  void Rewind();
  // The current row's values as SQLite holds them, in the order NAME, CODE,
  // A, B, INV_F (0 to 4), and the rowid (5) when read, valid until the next
  // call: to find the row again by exactly these values.
  sqlite3_value* Value(int column) const;

 private:
  TPlainStatement select_;
  int read_ = 0;
};
