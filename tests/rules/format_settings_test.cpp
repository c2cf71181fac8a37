/*
 * Checks that the user's format settings use point and comma under the C or an unknown locale.
 */
#include "rules/format_settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

TEST(FormatSettingsFromUserLocale, CLocaleFallsBackToPointAndComma) {
  // LC_ALL outranks LANG and the other LC_ variables, so the machine's locale cannot interfere.
  setenv("LC_ALL", "C", 1);
  const TFormatSettings settings = FormatSettingsFromUserLocale();
  EXPECT_EQ(settings.DecimalSeparator, ".");
  EXPECT_EQ(settings.ThousandSeparator, ",");
  unsetenv("LC_ALL");
}

TEST(FormatSettingsFromUserLocale, UnknownLocaleFallsBack) {
  setenv("LC_ALL", "xx_NOWHERE.UTF-8", 1);
  const TFormatSettings settings = FormatSettingsFromUserLocale();
  EXPECT_EQ(settings.DecimalSeparator, ".");
  EXPECT_EQ(settings.ThousandSeparator, ",");
  unsetenv("LC_ALL");
}
