// One thing the checker found about one row.
#pragma once

#include <string>

#include "lib/check/ellipsoid_rows.h"

struct TFinding {
  const TEllipsoidRow* row;
  std::string kind;    // a short word: "duplicate-code", "stale-b", "epsg-a" ...
  std::string detail;  // one sentence for a person
};

// A number as its shortest text that reads back as the same double.
std::string NumberText(double value);
// A distance to three significant digits in µm, mm or m: "45.2 µm".
std::string DistanceText(double metres);
