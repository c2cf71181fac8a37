// The figures the details show: b exactly as Apply writes it, the derived
// quantities, and 1/f from two axes.
#include "lib/figures/ellipsoid_figures.h"

#include <gtest/gtest.h>

#include <numbers>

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
    if (c.b != c.doubleArithmetic) {
      EXPECT_NE(*figures.semiMinorAxis, c.doubleArithmetic) << c.name;
    }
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
      {"6378137", "0", true, true, true, true},  // a sphere
      {"", "0", false, true, true, false},
      {"", "", false, false, false, false},
      // Numbers of the extended range beyond the double's: not shown, and
      // no figure is shown that comes from them.
      {"1.79769313486232E308", "298.257223563", false, true, true, false},
      {"6378137", "1E309", true, false, false, false},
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
    EXPECT_EQ(figures.volumetricRadius.has_value(), c.hasB) << where;
  }
}

TEST(EllipsoidFigures, InverseFlatteningFromTwoAxes) {
  EXPECT_EQ(InverseFlatteningFromAxes(6378137, 6356752.314245), 298.25722356049022);
  // The axes of WGS 84 as stored give back its 1/f.
  EXPECT_NEAR(*InverseFlatteningFromAxes(6378137, 6356752.3142451793), 298.257223563, 1e-8);
  EXPECT_FALSE(InverseFlatteningFromAxes(6371000, 6371000));  // a sphere
}

// R2, R3, c and the meridian quadrant of eight EPSG ellipsoids.
//
// `geographicLib`: GeographicLib 2.1.2 (Debian 12's libgeographiclib-dev),
// computed once with its Ellipsoid class in doubles: R2 = sqrt(Area() /
// (4 pi)), R3 = cbrt(Volume() 3 / (4 pi)), c = TransverseCurvatureRadius(90),
// Q = QuarterMeridian(). Its own double arithmetic is a few ulps off the true
// values, so the figures agree with it to 1e-15 relative.
// `exact`: the same quantities of the decimal a and 1/f as typed (Apply reads
// them into the extended type, not into doubles) evaluated with 300-bit
// arithmetic (mpmath 1.3.0) and rounded to the nearest double: extended
// precision rounded once gives exactly these.
TEST(EllipsoidFigures, RadiiAndMeridianQuadrantAgainstGeographicLib) {
  struct TRadii {
    double authalic, volumetric, polarCurvature, quadrant;
  };
  const struct {
    const char* name;
    const char* a;
    const char* invF;
    TRadii geographicLib;
    TRadii exact;
  } cases[] = {
      {"WGS 84",
       "6378137",
       "298.257223563",
       {6371007.1809184738, 6371000.7900091596, 6399593.6257584933, 10001965.729312724},
       {6371007.180918474, 6371000.79000916, 6399593.625758493, 10001965.729312724}},
      {"GRS 1980",
       "6378137",
       "298.257222101",
       {6371007.1808835175, 6371000.7899741409, 6399593.6258640233, 10001965.729230464},
       {6371007.1808835175, 6371000.78997414, 6399593.625864023, 10001965.729230464}},
      {"Bessel 1841",
       "6377397.155",
       "299.1528128",
       {6370289.5101266513, 6370283.1582152937, 6398786.8480741959, 10000855.764432516},
       {6370289.510126651, 6370283.158215292, 6398786.848074195, 10000855.764432518}},
      {"Krassowsky 1940",
       "6378245",
       "298.3",
       {6371116.0828565583, 6371109.6936743911, 6399698.901782711, 10002137.497542845},
       {6371116.082856558, 6371109.693674391, 6399698.901782711, 10002137.49754285}},
      {"International 1924",
       "6378388",
       "297",
       {6371227.7113344362, 6371221.2658748748, 6399936.6081081079, 10002288.298989443},
       {6371227.711334436, 6371221.265874875, 6399936.608108108, 10002288.298989447}},
      {"Airy 1830",
       "6377563.396",
       "299.3249646",
       {6370459.6547080847, 6370453.309945723, 6398941.3031575559, 10001126.080716504},
       {6370459.654708085, 6370453.309945723, 6398941.303157556, 10001126.080716504}},
      // Two whose R2 evaluated in doubles lands on a neighbouring double.
      {"GSK-2011",
       "6378136.5",
       "298.2564151",
       {6371006.6621467927, 6371000.2712032832, 6399593.182433092, 10001964.899742531},
       {6371006.662146792, 6371000.271203283, 6399593.182433092, 10001964.899742534}},
      {"Bessel Modified",
       "6377492.018",
       "299.1528128",
       {6370384.267401306, 6370377.9153954629, 6398882.029243255, 10001004.525934633},
       {6370384.267401307, 6370377.915395463, 6398882.029243255, 10001004.525934635}},
  };
  for (const auto& c : cases) {
    const TEllipsoidFigures figures = FiguresOf(Number(c.a), Number(c.invF));
    const std::optional<double> shown[] = {figures.authalicRadius, figures.volumetricRadius,
                                           figures.polarRadiusOfCurvature,
                                           figures.meridianQuadrant};
    const double geographicLib[] = {c.geographicLib.authalic, c.geographicLib.volumetric,
                                    c.geographicLib.polarCurvature, c.geographicLib.quadrant};
    const double exact[] = {c.exact.authalic, c.exact.volumetric, c.exact.polarCurvature,
                            c.exact.quadrant};
    const char* names[] = {"R2", "R3", "c", "quadrant"};
    for (int i = 0; i < 4; ++i) {
      ASSERT_TRUE(shown[i]) << c.name << " " << names[i];
      EXPECT_NEAR(*shown[i], geographicLib[i], geographicLib[i] * 1e-15)
          << c.name << " " << names[i];
      EXPECT_EQ(*shown[i], exact[i]) << c.name << " " << names[i];
    }
  }
}

// A sphere's radii are its radius, and its quadrant is a quarter circle; a
// flattening of 1 or more is no ellipsoid, and the radii stay empty.
TEST(EllipsoidFigures, RadiiOfASphereAndOfNoEllipsoid) {
  const TEllipsoidFigures sphere = FiguresOf(Number("6371000"), Number("1e300"));
  EXPECT_EQ(sphere.authalicRadius, 6371000.0);
  EXPECT_EQ(sphere.volumetricRadius, 6371000.0);
  EXPECT_EQ(sphere.polarRadiusOfCurvature, 6371000.0);
  EXPECT_EQ(sphere.meridianQuadrant,
            static_cast<double>(6371000.0L * std::numbers::pi_v<long double> / 2));
  for (const char* invF : {"1", "0.5", "-300"}) {
    const TEllipsoidFigures none = FiguresOf(Number("6378137"), Number(invF));
    EXPECT_FALSE(none.authalicRadius) << invF;
    EXPECT_FALSE(none.volumetricRadius) << invF;
    EXPECT_FALSE(none.polarRadiusOfCurvature) << invF;
    EXPECT_FALSE(none.meridianQuadrant) << invF;
  }
}

// A row with 1/f 0 is a sphere: b = a, no flattening or eccentricity, every
// radius its radius to the bit, the quadrant a quarter circle.
TEST(EllipsoidFigures, ASphereRowByItsZeroInverseFlattening) {
  for (const char* radius : {"6371007", "6370997", "6371007.181", "6378137.000000001", "1"}) {
    for (const char* zero : {"0", "-0", "0.0E5"}) {
      const TEllipsoidFigures sphere = FiguresOf(Number(radius), Number(zero));
      const double a = ToStatementDouble(Number(radius).value);
      const std::string where = std::string(radius) + " / " + zero;
      EXPECT_EQ(sphere.semiMinorAxis, a) << where;
      for (const auto& figure : {sphere.flattening, sphere.eccentricitySquared,
                                 sphere.secondEccentricitySq, sphere.thirdFlattening})
        EXPECT_EQ(figure, 0.0) << where;
      for (const auto& figure : {sphere.meanRadius, sphere.authalicRadius, sphere.volumetricRadius,
                                 sphere.polarRadiusOfCurvature})
        EXPECT_EQ(figure, a) << where;
      EXPECT_EQ(sphere.meridianQuadrant, static_cast<double>(static_cast<long double>(a) *
                                                             std::numbers::pi_v<long double> / 2))
          << where;
    }
  }
}
