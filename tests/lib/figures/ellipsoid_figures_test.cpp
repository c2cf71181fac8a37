// The figures the details show: b exactly as Apply writes it, the derived
// quantities, and 1/f from two axes.
#include "lib/figures/ellipsoid_figures.h"

#include <gtest/gtest.h>

#include "lib/rules/str_to_float.h"

namespace {

TNumberEntry Number(const char* text) {
  TNumberEntry entry;
  entry.isNumber = TryStrToFloat(text, entry.value);
  return entry;
}

}  // namespace

// b as Apply derives it in extended precision and rounds once; Bessel 1841
// and IERS 2003 differ in the last place from the same formula in doubles.
TEST(EllipsoidFigures, SemiMinorAxisAsApplyWritesIt) {
  const struct {
    const char* name;
    const char* a;
    const char* invF;
    double b;
    double doubleArithmetic;  // a - a / invF evaluated in doubles throughout
  } cases[] = {
      {"WGS 84", "6378137", "298.257223563", 6356752.3142451793, 6356752.3142451793},
      {"GRS 80", "6378137", "298.257222101", 6356752.3141403561, 6356752.3141403561},
      {"Bessel 1841", "6377397.155", "299.1528128", 6356078.9628181877, 6356078.9628181886},
      {"IERS 2003", "6378136.6", "298.25642", 6356751.8579716478, 6356751.8579716468},
  };
  for (const auto& c : cases) {
    const TEllipsoidFigures figures = FiguresOf(Number(c.a), Number(c.invF));
    ASSERT_TRUE(figures.semiMinorAxis) << c.name;
    EXPECT_EQ(*figures.semiMinorAxis, c.b) << c.name;
    // Where doubles throughout would land elsewhere, the project's figure
    // is not theirs.
    if (c.b != c.doubleArithmetic) EXPECT_NE(*figures.semiMinorAxis, c.doubleArithmetic) << c.name;
  }
}

TEST(EllipsoidFigures, DerivedQuantitiesOfWgs84) {
  const TEllipsoidFigures figures = FiguresOf(Number("6378137"), Number("298.257223563"));
  EXPECT_EQ(figures.semiMajorAxis, 6378137.0);
  EXPECT_EQ(figures.inverseFlattening, 298.257223563);
  EXPECT_EQ(figures.flattening, 0.0033528106647474809);
  EXPECT_EQ(figures.eccentricitySquared, 0.0066943799901413173);
  EXPECT_EQ(figures.secondEccentricitySq, 0.006739496742276435);
  EXPECT_EQ(figures.thirdFlattening, 0.0016792203863837047);
  EXPECT_EQ(figures.meanRadius, 6371008.7714150595);
}

// A figure that needs a number the box does not hold, or a division by a
// zero 1/f, is empty; the others stay.
TEST(EllipsoidFigures, MissingNumbersEmptyOnlyTheFiguresThatNeedThem) {
  const struct {
    const char* a;
    const char* invF;
    bool hasA, hasInvF, hasF, hasB;
  } cases[] = {
      {"6378137", "298.257223563", true, true, true, true},
      {"6378137", "1e", true, false, false, false},
      {"63 78137", "298.257223563", false, true, true, false},
      {"6378137", "0", true, true, false, false},
      {"", "", false, false, false, false},
  };
  for (const auto& c : cases) {
    const TEllipsoidFigures figures = FiguresOf(Number(c.a), Number(c.invF));
    const std::string where = std::string(c.a) + " / " + c.invF;
    EXPECT_EQ(figures.semiMajorAxis.has_value(), c.hasA) << where;
    EXPECT_EQ(figures.inverseFlattening.has_value(), c.hasInvF) << where;
    for (const auto& figure : {figures.flattening, figures.eccentricitySquared,
                               figures.secondEccentricitySq, figures.thirdFlattening})
      EXPECT_EQ(figure.has_value(), c.hasF) << where;
    EXPECT_EQ(figures.semiMinorAxis.has_value(), c.hasB) << where;
    EXPECT_EQ(figures.meanRadius.has_value(), c.hasB) << where;
  }
}

TEST(EllipsoidFigures, InverseFlatteningFromTwoAxes) {
  EXPECT_EQ(InverseFlatteningFromAxes(6378137, 6356752.314245), 298.25722356049022);
  // The axes of WGS 84 as stored give back its 1/f.
  EXPECT_NEAR(*InverseFlatteningFromAxes(6378137, 6356752.3142451793), 298.257223563, 1e-8);
  EXPECT_FALSE(InverseFlatteningFromAxes(6371000, 6371000));  // a sphere
}
