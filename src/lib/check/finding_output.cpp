#include "lib/check/finding_output.h"

#include "lib/cli/untrusted_text.h"

namespace {

std::string TextOf(const TCell& cell) {
  return cell.IsNull() ? "NULL" : Escaped(cell.text);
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
