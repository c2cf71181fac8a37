// Which rows of ELLIPSOIDS can be an ellipsoid in another tool, and why the
// others cannot. A row is exported with its values exactly as stored; one
// that another tool would read as something else is left out and named.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "lib/plain_sqlite/plain_sqlite.h"

struct TExportableRow {
  int position;      // 1 for the first row the table lists
  std::string name;  // as stored
  std::string code;  // SQLite's text of the stored value: '0042' stays so, 9104.0 too
  double semiMajorAxis;
  double inverseFlattening;  // 0 for a sphere
};

struct TLeftOutRow {
  int position;
  std::string code, name;  // as a person finds the row again: the text, or NULL
  std::string reason;      // one phrase: "A is not a number: '6378137 m'"
};

// Reads every row of `file` (inside the caller's read transaction), holding
// one at a time, and passes each row that can be an ellipsoid to
// `exportable`, in the table's order; returns the others in the table's
// order. A row is left out when its name is NULL or shorter than 2
// characters after trimming (PROJ refuses such names), its code is NULL, a
// blob, empty, has blanks around it or holds a ':', A or INV_F is no finite
// number or lies outside the checker's plausibility ranges (a sphere, which
// the checker takes, has INV_F 0), or another row's code has the same text
// (the integer 42 and the text '42'; then every row with that code is left
// out, each reason naming the others by position and name: none of them is
// the one). A reason quotes at most 40 characters of a value, unescaped.
// Throws TSqliteError, or what `exportable` throws.
std::vector<TLeftOutRow> ExportRows(const TPlainDatabase& file,
                                    const std::function<void(const TExportableRow&)>& exportable);
