// The floors for the export's and the import's times, with the SQLite C API
// alone:
//   read DATABASE OUT  reads NAME, CODE, A, B and INV_F of every row and writes
//                      them as CSV lines, numbers with printf's %.17g;
//   insert DATABASE CSV  reads the lines of a CSV whose fields hold no quotes
//                      (the header first), converts A and INV_F with strtod,
//                      derives B in doubles and inserts every row with one
//                      prepared statement in one transaction.
//   projdb DATABASE PROJDB OUT  reads every row's NAME, CODE, A and INV_F and
//                      writes into the empty file OUT, in one transaction, the
//                      schema of PROJDB (codes declared TEXT) and per row an
//                      ellipsoid, a datum and a geographic CRS on it, and a
//                      usage of each of the two, with one prepared statement
//                      each.
// Prints the number of rows, so that nothing is optimised away.
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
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

// The statements of the same five objects the export writes per row.
constexpr const char* kObjects[] = {
    "INSERT INTO ellipsoid (auth_name, code, name, celestial_body_auth_name, celestial_body_code, "
    "semi_major_axis, uom_auth_name, uom_code, inv_flattening, semi_minor_axis, deprecated) "
    "VALUES ('BENCH', ?1, ?2, 'PROJ', 'EARTH', ?3, 'EPSG', '9001', ?4, NULL, 0)",
    "INSERT INTO geodetic_datum (auth_name, code, name, ellipsoid_auth_name, ellipsoid_code, "
    "prime_meridian_auth_name, prime_meridian_code, deprecated) "
    "VALUES ('BENCH', ?1, ?2, 'BENCH', ?1, 'EPSG', '8901', 0)",
    "INSERT INTO geodetic_crs (auth_name, code, name, type, coordinate_system_auth_name, "
    "coordinate_system_code, datum_auth_name, datum_code, deprecated) "
    "VALUES ('BENCH', ?1, ?2, 'geographic 2D', 'EPSG', '6422', 'BENCH', ?1, 0)",
    "INSERT INTO usage (object_table_name, object_auth_name, object_code, extent_auth_name, "
    "extent_code, scope_auth_name, scope_code) "
    "VALUES ('geodetic_datum', 'BENCH', ?1, 'EPSG', '1262', 'EPSG', '1024')",
    "INSERT INTO usage (object_table_name, object_auth_name, object_code, extent_auth_name, "
    "extent_code, scope_auth_name, scope_code) "
    "VALUES ('geodetic_crs', 'BENCH', ?1, 'EPSG', '1262', 'EPSG', '1024')",
};

int ProjDb(const char* database, const char* projDb, const char* out) {
  sqlite3 *db = nullptr, *proj = nullptr, *file = nullptr;
  if (sqlite3_open_v2(database, &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) !=
          SQLITE_OK ||
      sqlite3_open_v2(projDb, &proj, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
      sqlite3_open_v2(out, &file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
    return 1;
  // As the export writes its temporary file: no journal, no sync.
  sqlite3_exec(file, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN", nullptr, nullptr,
               nullptr);
  sqlite3_stmt* schema = nullptr;
  sqlite3_prepare_v2(proj,
                     "SELECT replace(sql, 'INTEGER_OR_TEXT', 'TEXT') FROM sqlite_master WHERE sql "
                     "IS NOT NULL AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid",
                     -1, &schema, nullptr);
  // The tables and indexes first; the views and triggers after the rows.
  std::string later;
  while (sqlite3_step(schema) == SQLITE_ROW) {
    const std::string sql = reinterpret_cast<const char*>(sqlite3_column_text(schema, 0));
    if (sql.starts_with("CREATE VIEW") || sql.starts_with("CREATE TRIGGER"))
      later += sql + ";\n";
    else if (sqlite3_exec(file, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
      return 1;
  }
  sqlite3_finalize(schema);
  sqlite3_close(proj);
  sqlite3_stmt* inserts[std::size(kObjects)];
  for (std::size_t i = 0; i < std::size(kObjects); ++i)
    if (sqlite3_prepare_v2(file, kObjects[i], -1, &inserts[i], nullptr) != SQLITE_OK) return 1;
  sqlite3_stmt* select = nullptr;
  sqlite3_prepare_v2(db, "SELECT NAME, CAST(CODE AS TEXT), A, INV_F FROM ELLIPSOIDS", -1, &select,
                     nullptr);
  long rows = 0;
  std::string name;
  while (sqlite3_step(select) == SQLITE_ROW) {
    const auto* code = reinterpret_cast<const char*>(sqlite3_column_text(select, 1));
    for (std::size_t i = 0; i < std::size(kObjects); ++i) {
      name = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
      if (i == 1 || i == 2) name = "Unknown datum based upon the " + name + " ellipsoid";
      sqlite3_reset(inserts[i]);
      sqlite3_bind_text(inserts[i], 1, code, -1, SQLITE_TRANSIENT);
      if (i < 3) sqlite3_bind_text(inserts[i], 2, name.c_str(), -1, SQLITE_TRANSIENT);
      if (i == 0) {
        sqlite3_bind_double(inserts[i], 3, sqlite3_column_double(select, 2));
        sqlite3_bind_double(inserts[i], 4, sqlite3_column_double(select, 3));
      }
      if (sqlite3_step(inserts[i]) != SQLITE_DONE) return 1;
    }
    ++rows;
  }
  sqlite3_finalize(select);
  for (sqlite3_stmt* insert : inserts) sqlite3_finalize(insert);
  if (sqlite3_exec(file, later.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) return 1;
  if (sqlite3_exec(file, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return 1;
  sqlite3_close(file);
  sqlite3_close(db);
  std::printf("%ld rows\n", rows);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "projdb") == 0) return ProjDb(argv[2], argv[3], argv[4]);
  if (argc != 4) return 2;
  if (std::strcmp(argv[1], "read") == 0) return Read(argv[2], argv[3]);
  if (std::strcmp(argv[1], "insert") == 0) return Insert(argv[2], argv[3]);
  return 2;
}
