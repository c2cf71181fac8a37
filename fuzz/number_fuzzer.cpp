// Arbitrary bytes as a typed number and as a display value: no crash, no
// sanitizer report, and every accepted text converts to the value that the
// digit-by-digit accumulation gives where that is exact (up to 19 significant
// digits, powers of ten up to 10^27).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lib/rules/float_errors.h"
#include "lib/rules/float_to_text.h"
#include "lib/rules/str_to_float.h"
#include "lib/rules/trim.h"

namespace {

// The accumulation: digits as one whole number, then one multiplication or
// division by an exact power of ten. Returns false outside its exact domain.
bool Accumulate(const std::string& text, long double& value) {
  size_t i = 0;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
  long double digits = 0;
  int significant = 0;
  int fraction = 0;
  bool inFraction = false;
  for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
    if (text[i] == '.') {
      inFraction = true;
      continue;
    }
    if (significant > 0 || text[i] != '0') ++significant;
    if (significant > 19) return false;
    digits = digits * 10 + (text[i] - '0');
    fraction += inFraction;
  }
  long exponent = 0;
  if (i < text.size()) {
    const std::string e = text.substr(i + 1);
    if (e.size() > 6) return false;
    exponent = std::strtol(e.c_str(), nullptr, 10);
  }
  const long power = exponent - fraction;
  if (power > 27 || power < -27) return false;
  long double scale = 1;
  for (long p = 0; p < std::labs(power); ++p) scale *= 10;
  value = power >= 0 ? digits * scale : digits / scale;
  if (negative) value = -value;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const TFormatSettings& format : {TFormatSettings{".", ","}, TFormatSettings{",", "."},
                                        TFormatSettings{",", "\xE2\x80\xAF"}}) {
    long double value = 0;
    bool accepted = false;
    try {
      accepted = TryStrToFloat(text, value, format);
    } catch (const EOverflow&) {
      continue;
    }
    if (!accepted || format.DecimalSeparator != ".") continue;
    long double expected = 0;
    if (Accumulate(Trim(text), expected) && expected != value) std::abort();
  }
  if (size == sizeof(double)) {
    double number;
    std::memcpy(&number, data, sizeof number);
    const std::string shown = FloatToDisplayText(number, {".", ","});
    long double back = 0;
    if (std::isfinite(number) && !TryStrToFloat(shown, back, {".", ","})) std::abort();
  }
  return 0;
}
