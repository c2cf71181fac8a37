/*
 * Formats a double as the shortest text that reads back unchanged.
 */
#include "check/finding.h"

#include <charconv>

std::string NumberText(double value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}
