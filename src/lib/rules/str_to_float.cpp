#include "lib/rules/str_to_float.h"

#include <locale.h>
#include <stdlib.h>

#include <cerrno>
#include <cmath>
#include <string>

#include "lib/rules/float_errors.h"
#include "lib/rules/trim.h"

namespace {

constexpr size_t kMaxNumberLength = 256;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// True when `text` matches: [sign] digits ["." digits] [(E|e) [sign] digits],
// with at least one mantissa digit and, when present, one exponent digit.
bool IsDecimalNumber(std::string_view text) {
  size_t i = 0;
  const size_t n = text.size();
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  size_t mantissaDigits = 0;
  while (i < n && IsDigit(text[i])) ++i, ++mantissaDigits;
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && IsDigit(text[i])) ++i, ++mantissaDigits;
  }
  if (mantissaDigits == 0) return false;
  if (i < n && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    size_t exponentDigits = 0;
    while (i < n && IsDigit(text[i])) ++i, ++exponentDigits;
    if (exponentDigits == 0) return false;
  }
  return i == n;
}

// The "C" numeric locale, so that the conversion ignores the process locale.
locale_t CLocale() {
  static const locale_t locale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
  return locale;
}

}  // namespace

bool TryStrToFloat(std::string_view text, long double& value, const TFormatSettings& format) {
  const std::string& decimal = format.DecimalSeparator;
  const std::string& thousand = format.ThousandSeparator;
  if (thousand != decimal && !thousand.empty() && text.find(thousand) != std::string_view::npos)
    return false;
  if (decimal != "." && text.find('.') != std::string_view::npos) return false;

  std::string normalized(text);
  if (!decimal.empty()) {
    const size_t at = normalized.find(decimal);
    if (at != std::string::npos) normalized.replace(at, decimal.size(), 1, '.');
  }
  normalized = Trim(normalized);
  if (normalized.size() >= kMaxNumberLength || !IsDecimalNumber(normalized)) return false;

  // glibc's strtold rounds correctly for every input, which includes the
  // digit-by-digit accumulation's exact domain (19 digits, powers to 10^27).
  errno = 0;
  const long double converted = strtold_l(normalized.c_str(), nullptr, CLocale());
  // A number too small for the extended type comes back as zero: it is out
  // of range as much as one too large, and must not be stored as 0.
  if (errno == ERANGE && (std::isinf(converted) || converted == 0)) throw EOverflow();
  value = converted;
  return true;
}

double ToStatementDouble(long double value) {
  const double rounded = static_cast<double>(value);
  if (std::isinf(rounded) && !std::isinf(value)) throw EOverflow();
  return rounded;
}
