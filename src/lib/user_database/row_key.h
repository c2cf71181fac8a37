// How a companion program that writes a row it has read names that row: by
// ELLIPSOIDS' rowid, selected under the alias no column takes (see
// row_identity.h), never by a name a user column may hold.
#pragma once

#include <string>

#include "lib/plain_sqlite/plain_sqlite.h"

// The rowid alias to select and to find rows by. Throws std::runtime_error
// saying why when there is none (a WITHOUT ROWID table, or columns named
// rowid, _rowid_ and oid): such a table's rows cannot be named one by one.
std::string EllipsoidsRowidAlias(const TPlainDatabase& file);
