#include "lib/export/csv_export.h"

#include <cmath>

#include "lib/check/ellipsoid_rows.h"
#include "lib/cli/csv_field.h"
#include "lib/figures/shortest_number.h"

namespace {

// The separators the import reads numbers with, whatever the user's locale.
const TFormatSettings kLocaleFree{".", ","};

// NAME and CODE as SQLite renders them (a code 7030.0 stays so); A, B and
// INV_F as their shortest numbers.
std::string CellText(const TCell& cell, bool numeric) {
  if (cell.IsNull()) return {};
  if (!numeric || !cell.IsNumber()) return CsvField(cell.text);
  if (std::isnan(cell.number)) return "NaN";
  if (std::isinf(cell.number)) return cell.number > 0 ? "Inf" : "-Inf";
  return ShortestBoxText(cell.number, kLocaleFree);
}

}  // namespace

long WriteCsv(const TPlainDatabase& file, std::ostream& out) {
  out << "NAME,CODE,A,B,INV_F\r\n";
  TEllipsoidRowReader reader(file);
  TEllipsoidRow row;
  long rows = 0;
  std::string line;
  while (reader.Next(row)) {
    line = CellText(row.name, false);
    line += ',';
    line += CellText(row.code, false);
    for (const TCell* number : {&row.a, &row.b, &row.invF}) {
      line += ',';
      line += CellText(*number, true);
    }
    line += "\r\n";
    out << line;
    ++rows;
  }
  return rows;
}
