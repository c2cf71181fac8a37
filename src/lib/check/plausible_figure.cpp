#include "lib/check/plausible_figure.h"

#include "lib/check/table_checks.h"

namespace {

bool Within(double value, const double (&bounds)[2]) {
  return value >= bounds[0] && value <= bounds[1];
}

}  // namespace

bool PlausibleSemiMajorAxis(double a) {
  return Within(a, kPlausibleSemiMajorAxis);
}
bool PlausibleInverseFlattening(double invF) {
  return Within(invF, kPlausibleInverseFlattening);
}

const char* const kPlausibleSemiMajorAxisText = "6,300,000 to 6,400,000 m";
const char* const kPlausibleInverseFlatteningText = "250 to 350";
