// Acceptance and derivation rules of an ellipsoid entry. All arithmetic runs in
// the 80-bit extended type; a value becomes a double only when it is bound to a
// statement (ToStatementDouble, with the number conversion).
#pragma once

// Exclusive lower bounds of a new ellipsoid, exactly representable.
inline constexpr long double kMinSemiMajorAxis = 6377000.0L;
inline constexpr long double kMinInverseFlattening = 297.0L;

enum class TEllipsoidCheck { Accepted, SemiMajorAxisRefused, FlatteningRefused };

// A number text after TryStrToFloat: `isNumber` false means `value` is unset.
struct TNumberEntry {
  bool isNumber = false;
  long double value = 0;
};

// A new entry is accepted when the semi-major axis is a number above 6377000
// and the inverse flattening a number above 297, tested in this order; the
// first failing test decides.
TEllipsoidCheck CheckNewEllipsoid(const TNumberEntry& semiMajorAxis,
                                  const TNumberEntry& inverseFlattening);

// An update has no bounds, but both texts must be numbers (semi-major axis
// first): writing a value that was never converted would store garbage.
TEllipsoidCheck CheckUpdatedEllipsoid(const TNumberEntry& semiMajorAxis,
                                      const TNumberEntry& inverseFlattening);

// B = A - A / INV_F, the quotient rounded to extended before the difference.
// Throws EZeroDivide for a zero INV_F (EInvalidOp when A is zero too) and
// EOverflow when a result leaves the extended range.
long double DeriveSemiMinorAxis(long double semiMajorAxis, long double inverseFlattening);
