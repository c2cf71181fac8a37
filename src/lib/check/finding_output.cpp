#include "lib/check/finding_output.h"

#include <cstdio>

namespace {

std::string TextOf(const TCell& cell) {
  return cell.IsNull() ? "NULL" : Escaped(cell.text);
}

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

// What a spreadsheet reads as a number: an optional sign, digits with an
// optional decimal point, an optional exponent.
bool IsPlainNumber(std::string_view text) {
  std::size_t at = 0;
  const auto digits = [&] {
    const std::size_t start = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    return at - start;
  };
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  std::size_t mantissa = digits();
  if (at < text.size() && text[at] == '.') {
    ++at;
    mantissa += digits();
  }
  if (mantissa == 0) return false;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    if (digits() == 0) return false;
  }
  return at == text.size();
}

bool BeginsAFormula(const std::string& field) {
  return !field.empty() && std::string_view("=+-@\t\r").find(field[0]) != std::string_view::npos &&
         !IsPlainNumber(field);
}

std::string CsvField(const std::string& field) {
  const bool formula = BeginsAFormula(field);
  if (!formula && field.find_first_of(",\"\r\n") == std::string::npos) return field;
  std::string quoted = formula ? "\"'" : "\"";
  for (const char c : field) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

std::string Counted(long count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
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

void PrintText(std::ostream& out, const TFinding& finding) {
  if (finding.position == 0)
    out << "ELLIPSOIDS: ";
  else
    out << "row " << finding.position << " (" << TextOf(finding.code) << ", "
        << TextOf(finding.name) << "): ";
  out << (finding.note ? "note: " : "") << Escaped(finding.detail) << "\n";
}

void PrintCsvHeader(std::ostream& out) {
  out << "row,code,name,finding,detail\r\n";
}

void PrintCsv(std::ostream& out, const TFinding& finding) {
  out << (finding.position == 0 ? "" : std::to_string(finding.position)) << ","
      << CsvField(Escaped(finding.code.text)) << "," << CsvField(Escaped(finding.name.text)) << ","
      << finding.kind << "," << CsvField(Escaped(finding.detail)) << "\r\n";
}

std::string SummaryLine(long rows, long findings, long notes, const std::string& reference) {
  return Counted(rows, "row", "rows") + ", " + Counted(findings, "finding", "findings") +
         (notes == 0 ? "" : ", " + Counted(notes, "note", "notes")) +
         (reference.empty() ? "" : "; " + reference);
}
