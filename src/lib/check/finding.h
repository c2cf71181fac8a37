// One thing the checker found about one row: a finding, or a note (a remark
// that is no fault by itself, such as two codes sharing one figure).
#pragma once

#include <string>

#include "lib/check/ellipsoid_rows.h"

struct TFinding {
  int position;        // the row's, as TEllipsoidRow counts them; 0: the table's
  TCell code, name;    // the row's, for the reader to find it by
  std::string kind;    // a short word: "duplicate-code", "stale-b", "epsg-a" ...
  std::string detail;  // one sentence for a person
  bool note = false;
};

TFinding FindingOf(const TEllipsoidRow& row, std::string kind, std::string detail);

// A number as its shortest text that reads back as the same double.
std::string NumberText(double value);
// A distance to three significant digits in µm, mm or m: "45.2 µm".
std::string DistanceText(double metres);
// A cell's value as a finding quotes it: '6378137 m' for a text, "a blob of
// 8 bytes" for a blob, the number for a number, NULL.
std::string ValueText(const TCell& cell);
