#include "lib/figures/stored_semi_minor_axis.h"

#include "lib/figures/shortest_number.h"
#include "lib/rules/ellipsoid_rules.h"
#include "lib/rules/str_to_float.h"

namespace {

// The separators do not change the value read, only its spelling: one fixed
// pair keeps the result the same under every locale.
const TFormatSettings kPlain{".", ","};

long double AsTyped(double stored) {
  long double value = 0;
  TryStrToFloat(ShortestBoxText(stored, kPlain), value, kPlain);
  return value;
}

}  // namespace

double SemiMinorAxisOfStored(double semiMajorAxis, double inverseFlattening) {
  return ToStatementDouble(DeriveSemiMinorAxis(AsTyped(semiMajorAxis), AsTyped(inverseFlattening)));
}
