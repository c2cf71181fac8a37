/*
 * Decides whether an ellipsoid entry is acceptable and computes its semi-minor axis; no state is
 * kept. The two checks return a verdict, while the derivation throws.
 */
#include "lib/rules/ellipsoid_rules.h"

#include <cmath>

#include "lib/rules/float_errors.h"

TEllipsoidCheck CheckNewEllipsoid(const TNumberEntry& semiMajorAxis,
                                  const TNumberEntry& inverseFlattening) {
  // The negated comparison refuses NaN as well as the bound itself: exactly 6377000 is refused.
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

long double DeriveSemiMinorAxis(long double semiMajorAxis, long double inverseFlattening) {
  // Tested before dividing, since a floating-point division by zero would normally yield infinity
  // or NaN instead of an exception.
  if (inverseFlattening == 0) {
    if (semiMajorAxis == 0) throw EInvalidOp();
    throw EZeroDivide();
  }
  // For 6378137 and 298.257223563 the quotient is about 21384.686, giving a semi-minor axis of
  // about 6356752.314.
  const long double quotient = semiMajorAxis / inverseFlattening;
  if (std::isinf(quotient)) throw EOverflow();
  const long double difference = semiMajorAxis - quotient;
  if (std::isinf(difference)) throw EOverflow();
  return difference;
}
