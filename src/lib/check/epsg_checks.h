// The rows whose code is all digits, compared with the EPSG ellipsoid of that
// code in PROJ's database: the name (EPSG's, or one of PROJ's aliases for the
// code), a in metres (converted by PROJ when EPSG
// gives it in another unit) and 1/f (derived from a and b by PROJ where EPSG
// defines b instead).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "lib/check/finding.h"

// EPSG gives the metric a of an ellipsoid defined in feet to 0.1 mm; the rows
// carry that rounded value, a little off PROJ's own conversion.
inline constexpr double kSemiMajorAxisTolerance = 1e-4;  // metres
// 1/f this close moves b by less than 1 µm; it covers a 1/f derived from a
// and b and written to ten decimals.
inline constexpr double kInverseFlatteningTolerance = 1e-8;

class TEpsgReference {
 public:
  // Throws std::runtime_error when PROJ's database cannot be read.
  TEpsgReference();
  ~TEpsgReference();
  TEpsgReference(const TEpsgReference&) = delete;
  TEpsgReference& operator=(const TEpsgReference&) = delete;

  // Appends the row's EPSG findings; none for a code that is not all digits.
  void Check(const TEllipsoidRow& row, std::vector<TFinding>& findings) const;
  // Whether EPSG defines the row's code with the row's A and INV_F, within
  // the tolerances.
  bool Defines(const TEllipsoidRow& row) const;
  // What the rows were compared with, read at run time: "EPSG v10.076 via
  // PROJ 9.1.1".
  std::string Source() const;

 private:
  struct TContext;
  std::unique_ptr<TContext> context_;
};
