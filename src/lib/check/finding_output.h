// The findings as the checker prints them, one a line. Nothing in a table can
// break a line or drive the terminal: control bytes (C0 and DEL) and bytes
// that are no UTF-8 (a lone 0x9b, which some terminals take as a control
// sequence) are written as \xHH; the C1 controls (U+0080 to U+009F), the
// line and paragraph separators and the marks, embeddings, overrides and
// isolates that reorder bidirectional text (U+202E, say) as \uHHHH; a
// backslash as \\.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "lib/check/finding.h"

std::string Escaped(std::string_view text);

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
