/*
 * Checks the verdicts on a typed semi-major axis and inverse flattening, and the semi-minor axis
 * derived from them. Typed texts pass through Read into entries that the two check functions
 * judge, while the derivation tests pass numbers directly. Values stay in extended precision until
 * ToStatementDouble narrows them to a double.
 */
#include "lib/rules/ellipsoid_rules.h"

#include <gtest/gtest.h>

#include <cmath>

#include "lib/rules/float_errors.h"
#include "lib/rules/str_to_float.h"

namespace {

TNumberEntry Read(const std::string& text) {
  TNumberEntry entry;
  // Comma is the thousands separator here, so "6,378,137" comes back as no number.
  entry.isNumber = TryStrToFloat(text, entry.value, {".", ","});
  return entry;
}

}  // namespace

TEST(CheckNewEllipsoid, BoundsAreExclusiveAndTheAxisComesFirst) {
  using enum TEllipsoidCheck;
  // The bounds themselves, 6377000 and 297, are refused. For "abc" with "xyz" both entries are bad
  // and the axis is the one reported.
  const struct {
    const char *a, *invF;
    TEllipsoidCheck outcome;
  } cases[] = {
      {"6378137", "298.257223563", Accepted},    {"6377000", "298.257223563", SemiMajorAxisRefused},
      {"6377000.000001", "298", Accepted},       {"6378137", "297", FlatteningRefused},
      {"-6378137", "298", SemiMajorAxisRefused}, {"6,378,137", "298", SemiMajorAxisRefused},
      {"abc", "xyz", SemiMajorAxisRefused},      {"6378137", "0", FlatteningRefused},
      {"6378137", "", FlatteningRefused},        {"6378137", "abc", FlatteningRefused},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CheckNewEllipsoid(Read(c.a), Read(c.invF)), c.outcome) << c.a << ' ' << c.invF;
}

TEST(CheckNewEllipsoid, JustAboveTheBoundInExtendedIsAcceptedAndStoredAsTheBound) {
  // 6377000 + 2^-33: below half a double's spacing there (2^-30), above the
  // extended spacing (2^-41).
  const long double a = 6377000.0L + std::ldexp(1.0L, -33);
  ASSERT_GT(a, kMinSemiMajorAxis);
  EXPECT_EQ(CheckNewEllipsoid({true, a}, {true, 298}), TEllipsoidCheck::Accepted);
  EXPECT_EQ(ToStatementDouble(a), 6377000.0);
}

TEST(CheckUpdatedEllipsoid, OnlyRefusesTextsThatAreNoNumbers) {
  using enum TEllipsoidCheck;
  EXPECT_EQ(CheckUpdatedEllipsoid(Read("1"), Read("2")), Accepted);
  EXPECT_EQ(CheckUpdatedEllipsoid(Read("x"), Read("y")), SemiMajorAxisRefused);
  EXPECT_EQ(CheckUpdatedEllipsoid(Read("1"), Read("")), FlatteningRefused);
}

TEST(DeriveSemiMinorAxis, Wgs84IsTheDoubleNearestTheExtendedResult) {
  const long double a = 6378137.0L;
  // Parsed from text to get the extended value; a plain double literal would already be rounded.
  const long double invF = Read("298.257223563").value;
  const long double b = DeriveSemiMinorAxis(a, invF);
  EXPECT_EQ(b, a - a / invF);
  EXPECT_EQ(ToStatementDouble(b), static_cast<double>(a - a / invF));
  // Doubles near 6356752 lie 2^-30, about 1e-9, apart, so the tolerance spans some ten of them.
  EXPECT_NEAR(ToStatementDouble(b), 6356752.314245179, 1e-8);
}

TEST(DeriveSemiMinorAxis, FloatingPointErrors) {
  EXPECT_THROW(DeriveSemiMinorAxis(6378137, 0), EZeroDivide);
  // 0 / 0 is an invalid operation, not a division by zero.
  EXPECT_THROW(DeriveSemiMinorAxis(0, 0), EInvalidOp);
  // The quotient would be 1e8000, past the extended maximum of about 1.2e4932.
  EXPECT_THROW(DeriveSemiMinorAxis(1e4000L, 1e-4000L), EOverflow);
  try {
    DeriveSemiMinorAxis(1, 0);
  } catch (const EZeroDivide& error) {
    EXPECT_STREQ(error.what(), "Division by zero");
  }
}
