// The line "Ellipsoid Details" adds for a row whose code is an EPSG code:
// EPSG's a and 1/f for that code, the shown row's differences from them and
// whether those lie within the checker's tolerances.
#pragma once

#include <QString>
#include <optional>
#include <string>

#include "lib/figures/ellipsoid_figures.h"

// The line for the shown `code` (trimmed) and `figures`; none when the code
// is not all digits, which no EPSG code is: then PROJ is not loaded either.
// Loads PROJ on first use; says so when it cannot be loaded.
std::optional<QString> EpsgComparisonLine(const std::string& code,
                                          const TEllipsoidFigures& figures);
