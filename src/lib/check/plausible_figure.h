// Whether one number of a row falls in the range every figure of the Earth
// falls in: the checker's single-row plausibility ranges (table_checks.h,
// bounds included), for
// a program that takes a figure only when the checker would not call it
// implausible (the import). Not rules of the editor: its New keeps its own
// bounds.
#pragma once

#include "lib/check/table_checks.h"  // the ranges and their texts

bool PlausibleSemiMajorAxis(double a);
bool PlausibleInverseFlattening(double invF);
