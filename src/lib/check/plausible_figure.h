// Whether one number of a row falls in the range every figure of the Earth
// falls in: the checker's single-row plausibility ranges (table_checks.h,
// bounds included), for
// a program that takes a figure only when the checker would not call it
// implausible (the import). Not rules of the editor: its New keeps its own
// bounds.
#pragma once

bool PlausibleSemiMajorAxis(double a);
bool PlausibleInverseFlattening(double invF);
// The ranges as a message states them: "6,300,000 to 6,400,000 m".
extern const char* const kPlausibleSemiMajorAxisText;
extern const char* const kPlausibleInverseFlatteningText;
