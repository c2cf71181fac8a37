// The checks that need nothing but the table: duplicate codes, NULL and
// empty fields, numbers that are no numbers, a stale B, and A and INV_F
// outside the ranges every figure of the Earth falls in.
#pragma once

#include <vector>

#include "lib/check/finding.h"

// A B this far from the editor's own derivation from A and INV_F is stale.
inline constexpr double kSemiMinorAxisTolerance = 1e-6;  // metres
// Plausibility ranges, not rules of the editor: a value outside them is most
// likely a slipped digit.
inline constexpr double kPlausibleSemiMajorAxis[2] = {6300000, 6400000};
inline constexpr double kPlausibleInverseFlattening[2] = {250, 350};

// The findings, row by row in the table's order; the rows must outlive them.
std::vector<TFinding> CheckTable(const std::vector<TEllipsoidRow>& rows);
