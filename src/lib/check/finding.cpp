/*
 * Builds findings from a row and words the numbers, distances and cells they quote.
 */
#include "lib/check/finding.h"

#include <charconv>
#include <cstdio>

TFinding FindingOf(const TEllipsoidRow& row, std::string kind, std::string detail) {
  return {row.position, row.code, row.name, std::move(kind), std::move(detail)};
}

std::string NumberText(double value) {
  char text[32];
  // The shortest form of a double needs at most 24 characters, so 32 suffice; to_chars writes no
  // terminator, hence the end taken from result.ptr.
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

std::string DistanceText(double metres) {
  char text[32];
  // 0.0123 is not below 1e-3 but is below 1, so it reads "12.3 mm".
  if (metres < 1e-3)
    std::snprintf(text, sizeof text, "%.3g \u00b5m", metres * 1e6);
  else if (metres < 1)
    std::snprintf(text, sizeof text, "%.3g mm", metres * 1e3);
  else
    std::snprintf(text, sizeof text, "%.3g m", metres);
  return text;
}

std::string ValueText(const TCell& cell) {
  if (cell.IsNull()) return "NULL";
  if (cell.IsNumber()) return NumberText(cell.number);
  if (cell.IsBlob())
    return "a blob of " + std::to_string(cell.text.size()) +
           (cell.text.size() == 1 ? " byte" : " bytes");
  return "'" + cell.text + "'";
}
