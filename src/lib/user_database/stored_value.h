// Values compared as SQLite holds them: by storage class and bytes. Two
// values are the same when they have one type and the same bytes (a REAL by
// its bits), never by a text made to show them: a name holding a line feed
// and one holding the four characters \x0a are two values.
#pragma once

#include <sqlite3.h>

#include <string>

// A key equal for two values exactly when they are the same value.
std::string StoredValueKey(sqlite3_value* value);
