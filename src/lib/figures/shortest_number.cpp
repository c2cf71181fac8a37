#include "lib/figures/shortest_number.h"

#include <charconv>
#include <optional>

#include "lib/rules/str_to_float.h"

namespace {

// to_chars writes "1e-07" and "1e+20"; the exponent becomes "E-7" and "E20".
std::string WithPlainExponent(std::string text) {
  const size_t e = text.find('e');
  if (e == std::string::npos) return text;
  std::string exponent = text.substr(e + 1);
  const bool negative = exponent[0] == '-';
  exponent.erase(0, exponent.find_first_not_of("+-0"));
  return text.substr(0, e) + "E" + (negative ? "-" : "") + exponent;
}

std::string WithSeparator(std::string text, const TFormatSettings& format) {
  const size_t point = text.find('.');
  if (point != std::string::npos) text.replace(point, 1, format.DecimalSeparator);
  return text;
}

// `value` rounded to `digits` significant digits, trailing zeros dropped.
std::string General(double value, int digits) {
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits);
  return std::string(buffer, result.ptr);
}

int SignificantDigits(const std::string& text) {
  int digits = 0;
  bool leading = true;
  for (char c : text) {
    if (c == 'e' || c == 'E') break;
    if (c < '0' || c > '9') continue;
    if (c != '0') leading = false;
    if (!leading) ++digits;
  }
  return digits;
}

bool ReadsBackThroughApply(const std::string& text, double value, const TFormatSettings& format) {
  long double read = 0;
  try {
    return TryStrToFloat(text, read, format) && ToStatementDouble(read) == value;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

std::string ShortestText(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return WithPlainExponent(std::string(buffer, result.ptr));
}

// Apply reads a text into the 80-bit type and only then rounds it to a
// double; that second rounding can land a text that names `value` exactly
// on the neighbouring double. Seventeen digits always stay clear of it.
std::string ShortestBoxText(double value, const TFormatSettings& format) {
  const std::string shortest = ShortestText(value);
  for (int digits = SignificantDigits(shortest); digits <= 17; ++digits) {
    const std::string text = WithSeparator(digits == SignificantDigits(shortest)
                                               ? shortest
                                               : WithPlainExponent(General(value, digits)),
                                           format);
    if (ReadsBackThroughApply(text, value, format)) return text;
  }
  return WithSeparator(WithPlainExponent(General(value, 17)), format);
}

std::string SignificantText(double value, int digits, const TFormatSettings& format) {
  return WithSeparator(General(value, digits), format);
}
