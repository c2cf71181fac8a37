// Number texts that read back to exactly the double they were made from.
#pragma once

#include <string>

#include "lib/rules/format_settings.h"

// The shortest decimal text that reads back to `value`, with "." as the
// separator and, where it is shorter, an exponent written "E" with its sign
// only when negative: 6378137, 298.257223563, 1E-7. Finite values only.
std::string ShortestText(double value);

// The shortest text, with the format's decimal separator, that Apply reads
// back to `value` (TryStrToFloat under `format`, then ToStatementDouble):
// mostly ShortestText, now and then a digit or two longer.
std::string ShortestBoxText(double value, const TFormatSettings& format = FormatSettings());

// `value` rounded to `digits` significant digits in the general form (%g:
// trailing zeros dropped, an exponent "e" for very large or small values),
// with the format's decimal separator.
std::string SignificantText(double value, int digits,
                            const TFormatSettings& format = FormatSettings());
