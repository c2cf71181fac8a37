#include "lib/figures/ellipsoid_figures.h"

#include <cmath>
#include <stdexcept>

#include "lib/rules/str_to_float.h"

namespace {

// The double of an extended figure; empty when it is not finite or beyond
// the double range.
std::optional<double> Rounded(long double value) {
  if (!std::isfinite(value)) return std::nullopt;
  try {
    return ToStatementDouble(value);
  } catch (const std::runtime_error&) {
    return std::nullopt;
  }
}

}  // namespace

TEllipsoidFigures FiguresOf(const TNumberEntry& semiMajorAxis,
                            const TNumberEntry& inverseFlattening) {
  TEllipsoidFigures figures;
  if (semiMajorAxis.isNumber) figures.semiMajorAxis = Rounded(semiMajorAxis.value);
  if (inverseFlattening.isNumber) figures.inverseFlattening = Rounded(inverseFlattening.value);
  if (!inverseFlattening.isNumber || inverseFlattening.value == 0) return figures;

  const long double f = 1.0L / inverseFlattening.value;
  const long double e2 = f * (2 - f);
  figures.flattening = Rounded(f);
  figures.eccentricitySquared = Rounded(e2);
  figures.secondEccentricitySq = Rounded(e2 / (1 - e2));
  figures.thirdFlattening = Rounded(f / (2 - f));
  if (!semiMajorAxis.isNumber) return figures;

  // Apply's own derivation and rounding, so that the figure is what it writes.
  long double b;
  try {
    b = DeriveSemiMinorAxis(semiMajorAxis.value, inverseFlattening.value);
  } catch (const std::runtime_error&) {
    return figures;
  }
  figures.semiMinorAxis = Rounded(b);
  figures.meanRadius = Rounded((2 * semiMajorAxis.value + b) / 3);
  return figures;
}

std::optional<double> InverseFlatteningFromAxes(double semiMajorAxis, double semiMinorAxis) {
  const long double a = semiMajorAxis;
  const long double difference = a - semiMinorAxis;
  if (difference == 0) return std::nullopt;
  return Rounded(a / difference);
}
