// The floor for the checker's time: every row of ELLIPSOIDS read with the
// SQLite C API (the texts of NAME and CODE, the numbers A, B and INV_F) and B
// derived from A and INV_F as the editor derives it, on a connection without
// a mutex, as the checker's. Prints the number of
// rows whose B differs, so that nothing is optimised away.
#include <sqlite3.h>

#include <cmath>
#include <cstdio>

#include "lib/rules/ellipsoid_rules.h"
#include "lib/rules/str_to_float.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) !=
      SQLITE_OK)
    return 1;
  sqlite3_stmt* select = nullptr;
  sqlite3_prepare_v2(db, "SELECT NAME, CODE, A, B, INV_F FROM ELLIPSOIDS", -1, &select, nullptr);
  long rows = 0, differing = 0, textBytes = 0;
  while (sqlite3_step(select) == SQLITE_ROW) {
    ++rows;
    sqlite3_column_text(select, 0);
    sqlite3_column_text(select, 1);
    textBytes += sqlite3_column_bytes(select, 0) + sqlite3_column_bytes(select, 1);
    const double a = sqlite3_column_double(select, 2), b = sqlite3_column_double(select, 3),
                 invF = sqlite3_column_double(select, 4);
    if (std::fabs(ToStatementDouble(DeriveSemiMinorAxis(a, invF)) - b) > 1e-6) ++differing;
  }
  sqlite3_finalize(select);
  sqlite3_close(db);
  std::printf("%ld rows, %ld with another B, %ld bytes of text\n", rows, differing, textBytes);
  return 0;
}
