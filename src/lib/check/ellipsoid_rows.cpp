#include "lib/check/ellipsoid_rows.h"

#include "lib/plain_sqlite/plain_sqlite.h"

namespace {

TCell CellOf(sqlite3_stmt* statement, int column) {
  TCell cell{sqlite3_column_type(statement, column), {}};
  if (cell.IsNumber()) cell.number = sqlite3_column_double(statement, column);
  if (const unsigned char* text = sqlite3_column_text(statement, column); text != nullptr)
    cell.text.assign(reinterpret_cast<const char*>(text), sqlite3_column_bytes(statement, column));
  return cell;
}

}  // namespace

bool TCell::IsNull() const {
  return type == SQLITE_NULL;
}
bool TCell::IsNumber() const {
  return type == SQLITE_INTEGER || type == SQLITE_FLOAT;
}

std::vector<TEllipsoidRow> ReadEllipsoidRows(const std::string& database) {
  const TPlainDatabase file(database, SQLITE_OPEN_READONLY);
  TPlainStatement select(file, "SELECT NAME, CODE, A, B, INV_F FROM ELLIPSOIDS");
  std::vector<TEllipsoidRow> rows;
  while (select.Step()) {
    sqlite3_stmt* row = select.Handle();
    rows.push_back({int(rows.size()) + 1, CellOf(row, 0), CellOf(row, 1), CellOf(row, 2),
                    CellOf(row, 3), CellOf(row, 4)});
  }
  return rows;
}
