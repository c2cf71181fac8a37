// Whether ELLIPSOIDS stores an inserted row's values as a companion binds
// them: NAME as text and A, B and INV_F as doubles. A column's affinity is
// the one thing between a bound value and the stored one when no trigger,
// foreign key action or conflict resolution writes: a numeric NAME turns
// the name "1e3" into the number 1000, and a TEXT figure turns a double
// into SQLite's 15 digits of text. Any other affinity of a figure keeps
// the double (an INTEGER one stores 6378137.0 as 6378137, the same number).
#pragma once

#include "lib/plain_sqlite/plain_sqlite.h"

// True when NAME has TEXT affinity or none and no figure has TEXT
// affinity; false also when SQLite cannot describe a column (a view).
bool InsertKeepsBoundValues(const TPlainDatabase& file);
