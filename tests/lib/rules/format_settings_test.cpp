#include "lib/rules/format_settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

TEST(FormatSettingsFromUserLocale, LocalesWithoutSeparatorsFallBackToPointAndComma) {
  // "C" gives no thousands separator; an unknown locale gives nothing at all.
  for (const char* locale : {"C", "xx_NOWHERE.UTF-8"}) {
    setenv("LC_ALL", locale, 1);
    const TFormatSettings settings = FormatSettingsFromUserLocale();
    EXPECT_EQ(settings.DecimalSeparator, ".") << locale;
    EXPECT_EQ(settings.ThousandSeparator, ",") << locale;
  }
  unsetenv("LC_ALL");
}
