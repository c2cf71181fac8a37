// A value as SQL would write it, for a person to read and compare.
#pragma once

#include <sqlite3.h>

#include <string>

// 'WGS 84' (a quote doubled, a control byte as \xHH), 6378137.0 (a REAL as
// its shortest text that reads back to the same double, a whole one with
// ".0" as SQLite's quote() shows it), 7030, NULL, X'00'.
std::string SqlLiteral(sqlite3_value* value);
