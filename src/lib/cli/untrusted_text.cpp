#include "lib/cli/untrusted_text.h"

#include <cstdio>

namespace {

// The length of the well-formed UTF-8 sequence at the start of `text`, with
// its code point; 0 when it is none (a stray or overlong byte, a surrogate).
std::size_t Utf8Sequence(std::string_view text, char32_t& point) {
  const auto byte = [&](std::size_t index) { return static_cast<unsigned char>(text[index]); };
  const unsigned char lead = byte(0);
  std::size_t length;
  unsigned char low = 0x80, high = 0xbf;  // the second byte's range
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
    point = lead & 0x1f;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    point = lead & 0x0f;
    if (lead == 0xe0) low = 0xa0;
    if (lead == 0xed) high = 0x9f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    point = lead & 0x07;
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;
  } else {
    return 0;
  }
  if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t index = 1; index < length; ++index) {
    if ((byte(index) & 0xc0) != 0x80) return 0;
    point = (point << 6) | (byte(index) & 0x3f);
  }
  return length;
}

// Code points that change how a terminal or a viewer shows what follows.
bool IsInvisibleControl(char32_t point) {
  return (point >= 0x80 && point <= 0x9f) || point == 0x061c || point == 0x200e ||
         point == 0x200f || point == 0x2028 || point == 0x2029 ||
         (point >= 0x202a && point <= 0x202e) || (point >= 0x2066 && point <= 0x2069);
}

}  // namespace

std::string Escaped(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  char code[12];
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {
      if (byte < 0x20 || byte == 0x7f) {
        std::snprintf(code, sizeof code, "\\x%02x", byte);
        escaped += code;
      } else {
        escaped += byte == '\\' ? "\\\\" : std::string(1, char(byte));
      }
      ++at;
      continue;
    }
    char32_t point = 0;
    const std::size_t length = Utf8Sequence(text.substr(at), point);
    if (length == 0) {
      std::snprintf(code, sizeof code, "\\x%02x", byte);
      escaped += code;
      ++at;
    } else if (IsInvisibleControl(point)) {
      std::snprintf(code, sizeof code, "\\u%04x", unsigned(point));
      escaped += code;
      at += length;
    } else {
      escaped.append(text.substr(at, length));
      at += length;
    }
  }
  return escaped;
}

std::string Excerpt(std::string_view text, std::size_t characters) {
  std::size_t at = 0;
  for (std::size_t counted = 0; at < text.size(); ++at) {
    // A character begins at every byte that is no continuation byte.
    if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80 && counted++ == characters)
      return std::string(text.substr(0, at)) + "…";
  }
  return std::string(text);
}
