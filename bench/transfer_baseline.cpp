// The floors for the export's and the import's times, with the SQLite C API
// alone:
//   read DATABASE OUT  reads NAME, CODE, A, B and INV_F of every row and writes
//                      them as CSV lines, numbers with printf's %.17g;
//   insert DATABASE CSV  reads the lines of a CSV whose fields hold no quotes
//                      (the header first), converts A and INV_F with strtod,
//                      derives B in doubles and inserts every row with one
//                      prepared statement in one transaction.
// Prints the number of rows, so that nothing is optimised away.
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int Read(const char* database, const char* out) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(database, &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) !=
      SQLITE_OK)
    return 1;
  std::FILE* file = std::fopen(out, "wb");
  if (file == nullptr) return 1;
  sqlite3_stmt* select = nullptr;
  sqlite3_prepare_v2(db, "SELECT NAME, CODE, A, B, INV_F FROM ELLIPSOIDS", -1, &select, nullptr);
  long rows = 0;
  std::fputs("NAME,CODE,A,B,INV_F\r\n", file);
  while (sqlite3_step(select) == SQLITE_ROW) {
    ++rows;
    std::fprintf(file, "%s,%s,%.17g,%.17g,%.17g\r\n", sqlite3_column_text(select, 0),
                 sqlite3_column_text(select, 1), sqlite3_column_double(select, 2),
                 sqlite3_column_double(select, 3), sqlite3_column_double(select, 4));
  }
  sqlite3_finalize(select);
  sqlite3_close(db);
  std::fclose(file);
  std::printf("%ld rows\n", rows);
  return 0;
}

int Insert(const char* database, const char* csv) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(database, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
      SQLITE_OK)
    return 1;
  std::FILE* file = std::fopen(csv, "rb");
  if (file == nullptr) return 1;
  sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO ELLIPSOIDS (NAME, CODE, A, B, INV_F) VALUES (?1, ?2, ?3, ?4, ?5)",
                     -1, &insert, nullptr);
  char line[4096];
  long rows = 0;
  std::fgets(line, sizeof line, file);  // the header
  while (std::fgets(line, sizeof line, file) != nullptr) {
    char* fields[4];
    char* rest = line;
    for (char*& field : fields) field = strsep(&rest, ",");
    if (fields[3] == nullptr) continue;
    const double a = std::strtod(fields[2], nullptr), invF = std::strtod(fields[3], nullptr);
    sqlite3_reset(insert);
    sqlite3_bind_text(insert, 1, fields[0], -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 2, fields[1], -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(insert, 3, a);
    sqlite3_bind_double(insert, 4, a - a / invF);
    sqlite3_bind_double(insert, 5, invF);
    if (sqlite3_step(insert) != SQLITE_DONE) return 1;
    ++rows;
  }
  sqlite3_finalize(insert);
  if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return 1;
  sqlite3_close(db);
  std::fclose(file);
  std::printf("%ld rows\n", rows);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  if (std::strcmp(argv[1], "read") == 0) return Read(argv[2], argv[3]);
  if (std::strcmp(argv[1], "insert") == 0) return Insert(argv[2], argv[3]);
  return 2;
}
