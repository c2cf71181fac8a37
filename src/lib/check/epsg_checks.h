// The rows whose code is all digits, compared with the EPSG ellipsoid of that
// code in PROJ's database: the name, a in metres (converted by PROJ when EPSG
// gives it in another unit) and 1/f (derived from a and b by PROJ where EPSG
// defines b instead).
#pragma once

#include <vector>

#include "lib/check/finding.h"

// EPSG gives the metric a of an ellipsoid defined in feet to 0.1 mm; the rows
// carry that rounded value, a little off PROJ's own conversion.
inline constexpr double kSemiMajorAxisTolerance = 1e-4;  // metres
// 1/f this close moves b by less than 1 µm; it covers a 1/f derived from a
// and b and written to ten decimals.
inline constexpr double kInverseFlatteningTolerance = 1e-8;

// Throws std::runtime_error when PROJ's database cannot be read.
std::vector<TFinding> CheckAgainstEpsg(const std::vector<TEllipsoidRow>& rows);
