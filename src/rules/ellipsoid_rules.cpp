/*
 * Judges the two numbers an ellipsoid is entered with, words a refusal, and computes the
 * semi-minor axis from them. A new ellipsoid has to exceed a lower bound with each value, while an
 * update needs just two numbers, so a zero inverse flattening passes there and is stopped by
 * DeriveSemiMinorAxis. The checks return an outcome but the arithmetic throws, so a caller must
 * expect both.
 */
#include "rules/ellipsoid_rules.h"

#include <cmath>

#include "rules/float_errors.h"

TEllipsoidCheck CheckNewEllipsoid(const TNumberEntry& semiMajorAxis,
                                  const TNumberEntry& inverseFlattening) {
  // The negated comparison also refuses NaN, and a value equal to the minimum. With both entries
  // bad, the axis is the one reported.
  if (!semiMajorAxis.isNumber || !(semiMajorAxis.value > kMinSemiMajorAxis))
    return TEllipsoidCheck::SemiMajorAxisRefused;
  if (!inverseFlattening.isNumber || !(inverseFlattening.value > kMinInverseFlattening))
    return TEllipsoidCheck::FlatteningRefused;
  return TEllipsoidCheck::Accepted;
}

TEllipsoidCheck CheckUpdatedEllipsoid(const TNumberEntry& semiMajorAxis,
                                      const TNumberEntry& inverseFlattening) {
  if (!semiMajorAxis.isNumber) return TEllipsoidCheck::SemiMajorAxisRefused;
  if (!inverseFlattening.isNumber) return TEllipsoidCheck::FlatteningRefused;
  return TEllipsoidCheck::Accepted;
}

std::string RefusalWarning(TEllipsoidCheck refusal) {
  switch (refusal) {
    case TEllipsoidCheck::SemiMajorAxisRefused:
      return "Semi-major axis must be the number and its value must > 6,377,000 m.?";
    case TEllipsoidCheck::FlatteningRefused:
      return "Flattening must be the number and its value must > 297 m.?";
    case TEllipsoidCheck::Accepted:
      break;
  }
  return {};
}

std::string UpdateRefusalWarning(TEllipsoidCheck refusal) {
  switch (refusal) {
    case TEllipsoidCheck::SemiMajorAxisRefused:
      return "The semi-major axis is not a number; nothing was updated.";
    case TEllipsoidCheck::FlatteningRefused:
      return "The flattening (1/f) is not a number; nothing was updated.";
    case TEllipsoidCheck::Accepted:
      break;
  }
  return {};
}

long double DeriveSemiMinorAxis(long double semiMajorAxis, long double inverseFlattening) {
  if (inverseFlattening == 0) {
    if (semiMajorAxis == 0) throw EInvalidOp();
    throw EZeroDivide();
  }
  const long double quotient = semiMajorAxis / inverseFlattening;
  if (std::isinf(quotient)) throw EOverflow();
  // For 6378137 and 298.257222101 the quotient is about 21384.686 and the difference about
  // 6356752.314.
  const long double difference = semiMajorAxis - quotient;
  if (std::isinf(difference)) throw EOverflow();
  return difference;
}

double ToStatementDouble(long double value) {
  const double rounded = static_cast<double>(value);
  // An infinity passed in comes back unchanged; a finite value too large for double throws.
  if (std::isinf(rounded) && !std::isinf(value)) throw EOverflow();
  return rounded;
}
