#include "lib/check/finding.h"

#include <charconv>
#include <cstdio>

std::string NumberText(double value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

std::string DistanceText(double metres) {
  char text[32];
  if (metres < 1e-3)
    std::snprintf(text, sizeof text, "%.3g \u00b5m", metres * 1e6);
  else if (metres < 1)
    std::snprintf(text, sizeof text, "%.3g mm", metres * 1e3);
  else
    std::snprintf(text, sizeof text, "%.3g m", metres);
  return text;
}
