/*
 * Checks the parsing of typed numbers into extended precision under several separator settings,
 * and the narrowing of the result to a double. The tables go through Check, which compares the
 * verdict and, for accepted texts, the exact value. Malformed text gives false, whereas a
 * well-formed number outside the extended range throws EOverflow. The later tests call the parser
 * directly for length, rounding and range limits.
 */
#include "lib/rules/str_to_float.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

#include "lib/rules/float_errors.h"

namespace {

const TFormatSettings kPoint{".", ","};
const TFormatSettings kComma{",", "."};
const TFormatSettings kSpaceThousands{".", " "};
const TFormatSettings kFrench{",", "\xE2\x80\xAF"};  // narrow no-break space

struct Case {
  std::string text;
  bool isNumber;
  long double value;
};

void Check(const TFormatSettings& format, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // No case expects this value, so a parser that returns true without storing a result fails the
    // comparison below.
    long double value = -12345;
    EXPECT_EQ(TryStrToFloat(c.text, value, format), c.isNumber) << '[' << c.text << ']';
    // After a refusal the value is left unchecked; the 0 in those rows is only a filler.
    if (c.isNumber) {
      EXPECT_EQ(value, c.value) << '[' << c.text << ']';
    }
  }
}

}  // namespace

TEST(TryStrToFloat, PointDecimalCommaThousands) {
  Check(kPoint, {
                    {"298.257223563", true, 298.257223563L},
                    {" \t6378137\t ", true, 6378137.0L},
                    {"6378137.", true, 6378137.0L},
                    {".5", true, 0.5L},
                    {"+6.5", true, 6.5L},
                    {"-6.5", true, -6.5L},
                    {"1E3", true, 1000.0L},
                    {"1e3", true, 1000.0L},
                    {"1e+3", true, 1000.0L},
                    {"25e-1", true, 2.5L},
                    {"0.000001", true, 0.000001L},
                    {"", false, 0},
                    {".", false, 0},
                    {"+", false, 0},
                    {"-", false, 0},
                    {"1e", false, 0},
                    {"1e+", false, 0},
                    {"-e5", false, 0},
                    {"6378137 m", false, 0},
                    {"6378 137", false, 0},
                    {"6,378,137", false, 0},
                    {"0x10", false, 0},
                    {"NaN", false, 0},
                    {"Inf", false, 0},
                    {"6.3.7", false, 0},
                    {"1e5.5", false, 0},
                });
}

TEST(TryStrToFloat, CommaDecimalPointThousands) {
  // The point is now the thousands separator, so the text accepted under kPoint is refused here.
  Check(kComma, {
                    {"298,257223563", true, 298.257223563L},
                    {"298.257223563", false, 0},
                    {"1,2,3", false, 0},
                    {",5", true, 0.5L},
                    {" 6378137,5 ", true, 6378137.5L},
                });
}

TEST(TryStrToFloat, SeparatorTestsLookAtTheUntrimmedText) {
  // A space is the thousands separator here, so even a leading or trailing one refuses the text
  // before trimming could remove it. Tabs are no separator and are trimmed as usual.
  Check(kSpaceThousands, {
                             {" 6378137", false, 0},
                             {"6378137 ", false, 0},
                             {"\t6378137\t", true, 6378137.0L},
                             {"6 378 137", false, 0},
                         });
}

TEST(TryStrToFloat, NonAsciiThousandsSeparator) {
  // The literal is split because a \x escape takes in the hex digits that follow it, and "378"
  // would join the last byte.
  Check(kFrench, {
                     {"6\xE2\x80\xAF"
                      "378\xE2\x80\xAF"
                      "137",
                      false, 0},
                     {"298,25", true, 298.25L},
                     {"6378137", true, 6378137.0L},
                 });
}

TEST(TryStrToFloat, TextsOf256BytesOrMoreAreNoNumbers) {
  long double value = 0;
  EXPECT_TRUE(TryStrToFloat(std::string(255, '1'), value, kPoint));
  EXPECT_FALSE(TryStrToFloat(std::string(256, '1'), value, kPoint));
  // 259 bytes with the spaces, yet accepted: the limit applies to the trimmed text.
  EXPECT_TRUE(TryStrToFloat("  " + std::string(255, '1') + "  ", value, kPoint));
}

TEST(TryStrToFloat, RoundsCorrectlyToExtended) {
  // 19 significant digits and a power of ten within 10^27: one rounding only.
  long double value = 0;
  ASSERT_TRUE(TryStrToFloat("1234567890123456789e-27", value, kPoint));
  // Both operands are exact in a 64-bit significand (10^27 is 2^27 times 5^27, and 5^27 is below
  // 2^63), so the division is the single rounding.
  EXPECT_EQ(value, 1234567890123456789.0L / 1e27L);
  ASSERT_TRUE(TryStrToFloat("0.1", value, kPoint));
  EXPECT_EQ(value, 0.1L);
  EXPECT_NE(static_cast<double>(value), value);  // held in extended, not as a double
}

TEST(TryStrToFloat, BeyondTheExtendedRangeIsAnOverflow) {
  // Too small counts as overflow too. The last text is 1e-4952, below the smallest subnormal of
  // about 3.6e-4951, though its exponent alone would still be in range.
  for (const char* text : {"1e5000", "-1e5000", "1e-5000", "-1e-5000", "0.0001e-4948"}) {
    long double value = 0;
    EXPECT_THROW(TryStrToFloat(text, value, kPoint), EOverflow) << text;
  }
}

TEST(TryStrToFloat, ZerosAndSubnormalsAreNumbers) {
  long double value = -1;
  // A zero with a huge negative exponent is a true zero, not a number lost to underflow.
  ASSERT_TRUE(TryStrToFloat("0e-5000", value, kPoint));
  EXPECT_EQ(value, 0.0L);
  // -0 compares equal to 0, so the sign of the result is not tested.
  ASSERT_TRUE(TryStrToFloat("-0", value, kPoint));
  EXPECT_EQ(value, 0.0L);
  ASSERT_TRUE(TryStrToFloat("1e-4940", value, kPoint));  // below the normal range, not zero
  EXPECT_GT(value, 0.0L);
  EXPECT_LT(value, LDBL_MIN);
}

TEST(ToStatementDouble, BeyondTheDoubleRangeIsAnOverflow) {
  EXPECT_THROW(ToStatementDouble(1e400L), EOverflow);
  // Unlike the parser, the narrowing lets a value too small for a double become 0 quietly.
  EXPECT_EQ(ToStatementDouble(1e-400L), 0.0);
}
