#include "lib/check/finding_output.h"

#include <cstdio>

namespace {

std::string TextOf(const TCell& cell) {
  return cell.IsNull() ? "NULL" : Escaped(cell.text);
}

// After escaping, a field holds no line break; commas and quotes remain.
std::string CsvField(const std::string& field) {
  if (field.find_first_of(",\"") == std::string::npos) return field;
  std::string quoted = "\"";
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
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      char code[5];
      std::snprintf(code, sizeof code, "\\x%02x", byte);
      escaped += code;
    } else if (c == '\\') {
      escaped += "\\\\";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

void PrintText(std::ostream& out, const TFinding& finding) {
  out << "row " << finding.position << " (" << TextOf(finding.code) << ", " << TextOf(finding.name)
      << "): " << Escaped(finding.detail) << "\n";
}

void PrintCsvHeader(std::ostream& out) {
  out << "row,code,name,finding,detail\r\n";
}

void PrintCsv(std::ostream& out, const TFinding& finding) {
  out << finding.position << "," << CsvField(Escaped(finding.code.text)) << ","
      << CsvField(Escaped(finding.name.text)) << "," << finding.kind << ","
      << CsvField(Escaped(finding.detail)) << "\r\n";
}

std::string SummaryLine(long rows, long findings, const std::string& reference) {
  return Counted(rows, "row", "rows") + ", " + Counted(findings, "finding", "findings") +
         (reference.empty() ? "" : "; " + reference);
}
