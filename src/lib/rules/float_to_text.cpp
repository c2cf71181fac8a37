#include "lib/rules/float_to_text.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace {

constexpr int kDigits = 15;

// Removes trailing zeros after the point, then the point itself when bare.
void StripFractionZeros(std::string& digits) {
  if (digits.find('.') == std::string::npos) return;
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  if (!digits.empty() && digits.back() == '.') digits.pop_back();
}

std::string ExponentForm(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                    std::chars_format::scientific, kDigits - 1);
  const std::string_view text(buffer, result.ptr - buffer);
  const size_t e = text.find('e');
  std::string mantissa(text.substr(0, e));
  StripFractionZeros(mantissa);
  const int exponent = std::stoi(std::string(text.substr(e + 1)));
  return mantissa + "E" + std::to_string(exponent);
}

std::string Positional(double value, int integerDigits) {
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed,
                                    kDigits - integerDigits);
  std::string text(buffer, result.ptr - buffer);
  StripFractionZeros(text);
  return text;
}

// Digits of the integer part of |value| (1 for a value below one).
int IntegerDigits(double magnitude) {
  int digits = 1;
  for (double bound = 10; magnitude >= bound && digits <= kDigits; bound *= 10) ++digits;
  return digits;
}

}  // namespace

std::string FloatToDisplayText(double value, const TFormatSettings& format) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  if (value == 0) return "0";  // whatever its sign
  const double magnitude = std::fabs(value);
  std::string text;
  if (magnitude < 0.00001 || IntegerDigits(magnitude) > kDigits) {
    text = ExponentForm(value);
  } else {
    text = Positional(value, IntegerDigits(magnitude));
    // Rounding can carry into a further integer digit (999.99...9 to 1000);
    // the decimals then shrink by one so that 15 digits stay 15.
    const size_t integerLength = text.find('.') == std::string::npos ? text.size() : text.find('.');
    const int shown = static_cast<int>(integerLength) - (value < 0 ? 1 : 0);
    if (shown > IntegerDigits(magnitude)) {
      text = shown > kDigits ? ExponentForm(value) : Positional(value, shown);
    }
  }
  const size_t point = text.find('.');
  if (point != std::string::npos) text.replace(point, 1, format.DecimalSeparator);
  return text;
}
