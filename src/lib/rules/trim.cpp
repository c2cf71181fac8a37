/*
 * Narrows a window from both ends; text of nothing but trimmable bytes gives an empty string.
 */
#include "lib/rules/trim.h"

namespace {
bool IsTrimmable(char c) {
  // Without the cast, a signed char would make UTF-8 bytes negative and trim them.
  return static_cast<unsigned char>(c) < 33;
}
}  // namespace

std::string Trim(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsTrimmable(text[begin])) ++begin;
  while (end > begin && IsTrimmable(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}
