/*
 * Tests one number against the checker's plausible range for it.
 */
#include "lib/check/plausible_figure.h"

namespace {

bool Within(double value, const double (&bounds)[2]) {
  // NaN fails both comparisons, so it is out of range.
  return value >= bounds[0] && value <= bounds[1];
}

}  // namespace

bool PlausibleSemiMajorAxis(double a) {
  return Within(a, kPlausibleSemiMajorAxis);
}
bool PlausibleInverseFlattening(double invF) {
  return Within(invF, kPlausibleInverseFlattening);
}
