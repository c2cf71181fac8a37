#include "lib/check/finding_output.h"

namespace {

std::string TextOf(const TCell& cell) {
  return cell.IsNull() ? "NULL" : cell.text;
}

std::string CsvField(const std::string& field) {
  if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
  std::string quoted = "\"";
  for (const char c : field) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

}  // namespace

void PrintText(std::ostream& out, const std::vector<TFinding>& findings) {
  for (const TFinding& finding : findings)
    out << "row " << finding.row->position << " (" << TextOf(finding.row->code) << ", "
        << TextOf(finding.row->name) << "): " << finding.detail << "\n";
}

void PrintCsv(std::ostream& out, const std::vector<TFinding>& findings) {
  out << "row,code,name,finding,detail\r\n";
  for (const TFinding& finding : findings)
    out << finding.row->position << "," << CsvField(finding.row->code.text) << ","
        << CsvField(finding.row->name.text) << "," << finding.kind << ","
        << CsvField(finding.detail) << "\r\n";
}
