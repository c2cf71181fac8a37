#include "lib/figures/ellipsoid_figures.h"

#include <cmath>
#include <numbers>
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

// atanh(e) / e, which tends to 1 as e tends to 0 (a sphere).
long double AtanhRatio(long double e2) {
  if (e2 == 0) return 1;
  const long double e = std::sqrt(e2);
  return std::atanh(e) / e;
}

// (pi/2) a/(1 + n) sum_k binom(1/2, k)^2 n^(2k). For the Earth n^2 is about
// 3e-6, so a handful of terms reach the extended type's precision; the sum
// stops when a term no longer changes it.
long double MeridianQuadrant(long double a, long double n) {
  const long double n2 = n * n;
  long double binomial = 1;  // binom(1/2, k)
  long double power = 1;     // n^(2k)
  long double sum = 1;
  for (int k = 1; k < 200; ++k) {
    binomial *= (0.5L - (k - 1)) / k;
    power *= n2;
    const long double next = sum + binomial * binomial * power;
    if (next == sum) break;
    sum = next;
  }
  return std::numbers::pi_v<long double> / 2 * a / (1 + n) * sum;
}

}  // namespace

TEllipsoidFigures FiguresOf(const TNumberEntry& semiMajorAxis,
                            const TNumberEntry& inverseFlattening) {
  TEllipsoidFigures figures;
  if (semiMajorAxis.isNumber) figures.semiMajorAxis = Rounded(semiMajorAxis.value);
  if (inverseFlattening.isNumber) figures.inverseFlattening = Rounded(inverseFlattening.value);
  // A figure is shown only with the numbers it comes from: a number beyond
  // the double range shows as none, and so does all that derives from it.
  if (!figures.inverseFlattening) return figures;

  // A zero 1/f is a sphere (f = 0, b = a), not a division by zero: the
  // formulas below then give the limits of an ellipsoid's figures as f tends
  // to 0 (every radius a, the quadrant pi a / 2).
  const bool sphere = inverseFlattening.value == 0;
  const long double f = sphere ? 0.0L : 1.0L / inverseFlattening.value;
  const long double e2 = f * (2 - f);
  figures.flattening = Rounded(f);
  figures.eccentricitySquared = Rounded(e2);
  figures.secondEccentricitySq = Rounded(e2 / (1 - e2));
  figures.thirdFlattening = Rounded(f / (2 - f));
  if (!figures.semiMajorAxis) return figures;

  const long double a = semiMajorAxis.value;
  long double b = a;
  if (!sphere) {
    // Apply's own derivation and rounding, so that the figure is what it writes.
    try {
      b = DeriveSemiMinorAxis(a, inverseFlattening.value);
    } catch (const std::runtime_error&) {
      return figures;
    }
  }
  figures.semiMinorAxis = Rounded(b);
  figures.meanRadius = Rounded((2 * a + b) / 3);
  // A flattening beyond 1 (1/f below 1) has no ellipsoid; its figures stay empty.
  if (e2 < 0 || e2 >= 1 || b <= 0) return figures;
  figures.authalicRadius = Rounded(std::sqrt((a * a + b * b * AtanhRatio(e2)) / 2));
  figures.volumetricRadius = Rounded(std::cbrt(a * a * b));
  figures.polarRadiusOfCurvature = Rounded(a * a / b);
  figures.meridianQuadrant = Rounded(MeridianQuadrant(a, f / (2 - f)));
  return figures;
}

std::optional<double> InverseFlatteningFromAxes(double semiMajorAxis, double semiMinorAxis) {
  const long double a = semiMajorAxis;
  const long double difference = a - semiMinorAxis;
  if (difference == 0) return std::nullopt;
  return Rounded(a / difference);
}
