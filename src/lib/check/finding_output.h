// The findings as the checker prints them, one a line, every text of the
// table escaped (lib/cli/untrusted_text.h): nothing in a table can break a
// line or drive the terminal.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "lib/check/finding.h"

// "row 31 (7030, WGS 84): B is ... m, but A and INV_F give ... m (... m apart)";
// a note reads "row 1 (1024, CGCS2000): note: ..."; one about the table
// "ELLIPSOIDS: ...". A NULL code or name shows as NULL.
void PrintText(std::ostream& out, const TFinding& finding);

// RFC 4180: a header line, then row,code,name,finding,detail; a NULL code or
// name is an empty field, as is the row of one about the table. A field is
// quoted when it holds a comma or a double quote, or when it begins with
// one of = + - @ (or a tab or a carriage return) and is no plain number: a
// spreadsheet would take it as a formula, so it gets a leading ' as well.
void PrintCsvHeader(std::ostream& out);
void PrintCsv(std::ostream& out, const TFinding& finding);

// The text output's last line: "49 rows, 0 findings", then ", 6 notes" when
// there are notes, then "; EPSG v10.076 via PROJ 9.1.1" when `reference` is
// not empty.
std::string SummaryLine(long rows, long findings, long notes, const std::string& reference);
