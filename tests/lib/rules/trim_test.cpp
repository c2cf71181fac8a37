/*
 * Checks that Trim strips bytes 0 to 32 from both ends while inner blanks and UTF-8 text survive.
 */
#include "lib/rules/trim.h"

#include <gtest/gtest.h>

TEST(Trim, RemovesOnlyBytesBelow33AtEitherEnd) {
  // The case starting with a NUL passes its length, or the string would end there.
  const struct {
    std::string in, out;
  } cases[] = {
      {"  WGS 84  ", "WGS 84"},
      {"\t\r\nGRS 1980\n", "GRS 1980"},
      {std::string("\0\x01x\x1f", 4), "x"},
      {" a  b ", "a  b"},
      {"   ", ""},
      {"", ""},
      {"\xC2\xA0"
       "7030\xC2\xA0",
       "\xC2\xA0"
       "7030\xC2\xA0"},                                            // no-break space stays
      {" \xE0\xB8\x97\xE0\xB8\xA3 ", "\xE0\xB8\x97\xE0\xB8\xA3"},  // Thai letters stay
      {"!x!", "!x!"},
  };
  for (const auto& c : cases) EXPECT_EQ(Trim(c.in), c.out) << '[' << c.in << ']';
}
