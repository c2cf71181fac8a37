// The findings as the checker prints them, one a line.
#pragma once

#include <ostream>
#include <vector>

#include "lib/check/finding.h"

// "row 31 (7030, WGS 84): B is ... m, but A and INV_F give ... m (... m apart)";
// a NULL code or name shows as NULL.
void PrintText(std::ostream& out, const std::vector<TFinding>& findings);

// RFC 4180 with a header line: row,code,name,finding,detail; a NULL code or
// name is an empty field.
void PrintCsv(std::ostream& out, const std::vector<TFinding>& findings);
