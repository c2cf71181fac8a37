// The table as RFC 4180 CSV: a header NAME,CODE,A,B,INV_F, then every row
// in the table's order, CRLF after each line. A number is the shortest text
// that the editor's number reading (and the import) gives back as the same
// double; a text is written as stored, through the one CSV field writer
// (csv_field.h: quoted when it must be, a formula defused with a ' that the
// import removes); NULL is an empty field, an empty text "". Nothing is left
// out: the import decides what it takes.
#pragma once

#include <ostream>

#include "lib/plain_sqlite/plain_sqlite.h"

// Streams the rows of `file` (inside the caller's read transaction) to
// `out`, one at a time; returns the number of rows. Throws TSqliteError.
long WriteCsv(const TPlainDatabase& file, std::ostream& out);
