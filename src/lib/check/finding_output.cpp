/*
 * Writes findings as text lines or CSV records, and words the closing summary. Both forms pass a
 * row's code, name and detail through Escaped; the CSV form then gives the result to CsvField, so
 * quoting is decided on the escaped text.
 */
#include "lib/check/finding_output.h"

#include "lib/cli/csv_field.h"
#include "lib/cli/untrusted_text.h"

namespace {

std::string TextOf(const TCell& cell) {
  return cell.IsNull() ? "NULL" : Escaped(cell.text);
}

// NULL as an empty field, any text (an empty one too) escaped and quoted as CSV needs.
std::string CellField(const TCell& cell) {
  return cell.IsNull() ? std::string() : CsvField(Escaped(cell.text));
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

// The text form marks a note with "note: "; here there is no such mark, and only the kind tells a
// note from a finding.
void PrintCsv(std::ostream& out, const TFinding& finding) {
  out << (finding.position == 0 ? "" : std::to_string(finding.position)) << ","
      << CellField(finding.code) << "," << CellField(finding.name) << "," << finding.kind << ","
      << CsvField(Escaped(finding.detail)) << "\r\n";
}

std::string SummaryLine(long rows, long findings, long notes, const std::string& reference) {
  // Counts of 1, 0 and 2 with an empty reference give "1 row, 0 findings, 2 notes".
  return Counted(rows, "row", "rows") + ", " + Counted(findings, "finding", "findings") +
         (notes == 0 ? "" : ", " + Counted(notes, "note", "notes")) +
         (reference.empty() ? "" : "; " + reference);
}
