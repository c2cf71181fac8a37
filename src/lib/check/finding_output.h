// The findings as the checker prints them, one a line. Control bytes of a
// code, a name or a quoted value (a line feed, an escape) are written as
// \xHH, and a backslash as \\, so that every finding stays on its line and
// nothing in a table can drive the terminal.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "lib/check/finding.h"

std::string Escaped(std::string_view text);

// "row 31 (7030, WGS 84): B is ... m, but A and INV_F give ... m (... m apart)";
// a NULL code or name shows as NULL.
void PrintText(std::ostream& out, const TFinding& finding);

// RFC 4180: a header line, then row,code,name,finding,detail; a NULL code or
// name is an empty field.
void PrintCsvHeader(std::ostream& out);
void PrintCsv(std::ostream& out, const TFinding& finding);

// The text output's last line: "49 rows, 0 findings", followed by
// "; EPSG v10.076 via PROJ 9.1.1" when `reference` is not empty.
std::string SummaryLine(long rows, long findings, const std::string& reference);
