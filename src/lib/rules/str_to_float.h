#pragma once

#include <string_view>

#include "lib/rules/format_settings.h"

// Converts a number typed by the user into the 80-bit extended type.
//
// The text is a number when, after the separator checks below and trimming of
// the bytes below 33, it is an optional sign, digits with at most one ".",
// at least one digit, and an optional exponent ("E" or "e", optional sign, at
// least one digit), shorter than 256 bytes. Before trimming: a thousand
// separator anywhere refuses the text, as does a "." when the decimal separator
// is something else; the first decimal separator stands for the point.
//
// Returns true and sets `value` to the correctly rounded extended value when
// the text is a number; returns false otherwise and leaves `value` unset.
// Throws EOverflow when the number lies beyond the extended range: too large,
// or not zero and too small for it to hold anything but zero. A subnormal
// result is a number.
bool TryStrToFloat(std::string_view text, long double& value,
                   const TFormatSettings& format = FormatSettings());

// Rounds an extended value to the nearest double, as a statement binds it;
// throws EOverflow for a value beyond the double range.
double ToStatementDouble(long double value);
