/*
 * Checks how doubles are turned into display text: at most 15 significant digits, no trailing
 * zeros, and an exponent for very small or large values.
 */
#include "lib/rules/float_to_text.h"

#include <gtest/gtest.h>

#include <clocale>

TEST(FloatToDisplayText, GeneralFormWith15Digits) {
  // The switches of form: 0.00001 stays plain but 0.000001 becomes 1E-6, and 15 integer digits
  // stay plain while 16 are rounded to 1.23456789012346E15.
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {298.257223563, "298.257223563"},
      {300, "300"},
      {6.50, "6.5"},
      {0.5, "0.5"},
      {0, "0"},
      {-0.0, "0"},
      {0.000001, "1E-6"},
      {1e20, "1E20"},
      {6378137, "6378137"},
      {6356752.314245179, "6356752.31424518"},
      {-6.5, "-6.5"},
      {0.00001, "0.00001"},
      {0.1 + 0.2, "0.3"},
      {123456789012345.0, "123456789012345"},
      {1234567890123456.0, "1.23456789012346E15"},
      {-2.5e-7, "-2.5E-7"},
      {1.5e300, "1.5E300"},
      {999.99999999999999, "1000"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToDisplayText(c.value), c.text) << c.value;
}

TEST(FloatToDisplayText, UsesTheFormatsSeparatorWhateverTheProcessLocale) {
  // This locale writes a point, so the commas expected below can come only from the format passed
  // in.
  std::setlocale(LC_NUMERIC, "C.UTF-8");
  EXPECT_EQ(FloatToDisplayText(298.25, {",", "."}), "298,25");
  EXPECT_EQ(FloatToDisplayText(1e-6, {",", "."}), "1E-6");
  EXPECT_EQ(FloatToDisplayText(1.5e-6, {",", "."}), "1,5E-6");
  EXPECT_EQ(FloatToDisplayText(1234567.5, {",", "."}), "1234567,5");  // no thousands
}
