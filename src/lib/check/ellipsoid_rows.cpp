#include "lib/check/ellipsoid_rows.h"

#include <cmath>

namespace {

// A number's text is made only for NAME and CODE: rendering every A, B and
// INV_F as text would cost more than reading the row.
void ReadCell(sqlite3_stmt* statement, int column, bool numeric, TCell& cell) {
  cell.type = sqlite3_column_type(statement, column);
  cell.number = cell.IsNumber() ? sqlite3_column_double(statement, column) : 0;
  cell.text.clear();
  if (cell.IsNull() || (numeric && cell.IsNumber())) return;
  const auto* bytes = cell.IsBlob()
                          ? sqlite3_column_blob(statement, column)
                          : static_cast<const void*>(sqlite3_column_text(statement, column));
  if (bytes != nullptr)
    cell.text.assign(static_cast<const char*>(bytes), sqlite3_column_bytes(statement, column));
}

}  // namespace

bool TCell::IsNull() const {
  return type == SQLITE_NULL;
}
bool TCell::IsNumber() const {
  return type == SQLITE_INTEGER || type == SQLITE_FLOAT;
}
bool TCell::IsBlob() const {
  return type == SQLITE_BLOB;
}
bool TCell::IsFiniteNumber() const {
  return IsNumber() && std::isfinite(number);
}

TEllipsoidRowReader::TEllipsoidRowReader(const TPlainDatabase& file)
    : select_(file, "SELECT NAME, CODE, A, B, INV_F FROM ELLIPSOIDS") {}

void TEllipsoidRowReader::Rewind() {
  sqlite3_reset(select_.Handle());
  read_ = 0;
}

bool TEllipsoidRowReader::Next(TEllipsoidRow& row) {
  if (!select_.Step()) return false;
  sqlite3_stmt* statement = select_.Handle();
  row.position = ++read_;
  ReadCell(statement, 0, false, row.name);
  ReadCell(statement, 1, false, row.code);
  ReadCell(statement, 2, true, row.a);
  ReadCell(statement, 3, true, row.b);
  ReadCell(statement, 4, true, row.invF);
  return true;
}
