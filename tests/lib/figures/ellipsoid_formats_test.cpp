// Number texts that read back exactly, and the WKT and PROJ texts built on them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "lib/figures/ellipsoid_formats.h"
#include "lib/figures/shortest_number.h"
#include "lib/rules/str_to_float.h"

TEST(ShortestNumber, Texts) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {6378137, "6378137"},
      {298.257223563, "298.257223563"},
      {298.25722356049022, "298.2572235604902"},
      {6377397.155, "6377397.155"},
      {0.1, "0.1"},
      {-2.5, "-2.5"},
      {1e-7, "1E-7"},
      {1e20, "1E20"},
      {1.5e300, "1.5E300"},
      {0, "0"},
  };
  for (const auto& c : cases) EXPECT_EQ(ShortestText(c.value), c.text);
}

// Every text reads back to its double through the C library and through the
// editor's own conversion under either separator.
TEST(ShortestNumber, ReadsBackToTheSameDouble) {
  std::mt19937_64 random(20);
  std::uniform_real_distribution<double> axes(6.3e6, 6.4e6), ratios(150, 350);
  for (int i = 0; i < 20000; ++i) {
    for (const double value : {axes(random), ratios(random)}) {
      const std::string text = ShortestText(value);
      ASSERT_EQ(std::strtod(text.c_str(), nullptr), value) << text;
      for (const TFormatSettings& format : {TFormatSettings{".", ","}, TFormatSettings{",", "."}}) {
        long double read = 0;
        const std::string boxText = ShortestBoxText(value, format);
        ASSERT_TRUE(TryStrToFloat(boxText, read, format)) << boxText;
        ASSERT_EQ(ToStatementDouble(read), value) << boxText;
      }
    }
  }
}

// The shortest text of this double reads, through the 80-bit type, to its
// neighbour; the box text is a digit longer.
TEST(ShortestNumber, BoxTextsAvoidTheSecondRounding) {
  const double value = 6319505.994825684;
  long double read = 0;
  ASSERT_TRUE(TryStrToFloat(ShortestText(value), read));
  EXPECT_NE(ToStatementDouble(read), value);
  EXPECT_EQ(ShortestBoxText(value), "6319505.9948256845");
}

TEST(ShortestNumber, BoxTextsTakeTheDecimalSeparator) {
  EXPECT_EQ(ShortestBoxText(298.257223563, {",", "."}), "298,257223563");
  EXPECT_EQ(ShortestBoxText(6378137, {",", "."}), "6378137");
  EXPECT_EQ(SignificantText(6356752.3142451793, 17, {",", "."}), "6356752,3142451793");
  EXPECT_EQ(SignificantText(0, 17, {".", ","}), "0");
}

TEST(EllipsoidFormats, Wkt2AndProjString) {
  EXPECT_EQ(EllipsoidWkt2("WGS 84", 6378137, 298.257223563),
            R"(ELLIPSOID["WGS 84",6378137,298.257223563,LENGTHUNIT["metre",1]])");
  EXPECT_EQ(EllipsoidWkt2(R"(The "new" one)", 6378136.6, 298.25642),
            R"(ELLIPSOID["The ""new"" one",6378136.6,298.25642,LENGTHUNIT["metre",1]])");
  EXPECT_EQ(EllipsoidWkt2("ทรงรี", 6377276.345, 300.8017),
            R"(ELLIPSOID["ทรงรี",6377276.345,300.8017,LENGTHUNIT["metre",1]])");
  EXPECT_EQ(EllipsoidProjString(6378137, 298.257223563), "+a=6378137 +rf=298.257223563");
}

// A sphere: WKT2 writes 1/f 0; PROJ takes a sphere only as +R.
TEST(EllipsoidFormats, ASphere) {
  for (const double zero : {0.0, -0.0}) {
    EXPECT_EQ(EllipsoidWkt2("Sphere", 6371007, zero),
              R"(ELLIPSOID["Sphere",6371007,0,LENGTHUNIT["metre",1]])");
    EXPECT_EQ(EllipsoidProjString(6371007, zero), "+R=6371007");
  }
  EXPECT_EQ(EllipsoidProjString(6370997.5, 0), "+R=6370997.5");
}
