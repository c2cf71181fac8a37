#pragma once

#include <string>

#include "lib/rules/format_settings.h"

// The general decimal form of `value` with 15 significant digits, as a
// floating-point field shows it:
// - positional notation with as many decimals as make 15 digits in all (a lone
//   leading zero counts as one), trailing zeros and a bare separator removed;
// - the exponent form "d.dddE[-]x" when the value is not zero and either its
//   magnitude is below 0.00001 or its integer part has more than 15 digits.
// The separator is the format's decimal separator; there are no thousands
// separators. Infinities and NaN, which no conversion produces, read "INF",
// "-INF" and "NAN". Zero reads "0" whatever its sign.
std::string FloatToDisplayText(double value, const TFormatSettings& format = FormatSettings());
