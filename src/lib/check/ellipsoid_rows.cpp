/*
 * Runs one SELECT over ELLIPSOIDS and copies the current row into the caller's. The order of the
 * selected columns fixes the indexes that Next and Value use.
 */
#include "lib/check/ellipsoid_rows.h"

namespace {

// A number's text is made only for NAME and CODE: rendering every A, B and
// INV_F as text would cost more than reading the row.
void ReadCell(sqlite3_stmt* statement, int column, bool numeric, TCell& cell) {
  sqlite3_value* value = sqlite3_column_value(statement, column);
  // Read before the text is asked for: sqlite3_value_text may convert the value, after which its
  // type is undefined.
  cell.type = sqlite3_value_type(value);
  cell.number = cell.IsNumber() ? sqlite3_value_double(value) : 0;
  cell.text.clear();
  if (cell.IsNull() || (numeric && cell.IsNumber())) return;
  const auto* bytes = cell.IsBlob() ? sqlite3_value_blob(value)
                                    : static_cast<const void*>(sqlite3_value_text(value));
  // SQLite gives a null pointer for an empty blob; the text then stays empty. The size is asked
  // for after the conversion, so it counts the bytes of the converted text.
  if (bytes != nullptr)
    cell.text.assign(static_cast<const char*>(bytes), sqlite3_value_bytes(value));
}

}  // namespace

// The alias goes last, so columns 0 to 4 keep their places with or without it.
TEllipsoidRowReader::TEllipsoidRowReader(const TPlainDatabase& file, const std::string& rowidAlias)
    : select_(file, "SELECT NAME, CODE, A, B, INV_F" +
                        (rowidAlias.empty() ? std::string() : ", " + rowidAlias) +
                        " FROM ELLIPSOIDS") {}

void TEllipsoidRowReader::Rewind() {
  sqlite3_reset(select_.Handle());
  // Positions start at 1 again, matching those of the previous pass while the rows come in the
  // same order.
  read_ = 0;
}

sqlite3_value* TEllipsoidRowReader::Value(int column) const {
  return sqlite3_column_value(select_.Handle(), column);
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
