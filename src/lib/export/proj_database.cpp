#include "lib/export/proj_database.h"

#include <proj.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; });
  return text;
}

std::string ColumnText(sqlite3_stmt* statement, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  return text != nullptr ? text : "";
}

// proj.db declares an ellipsoid's code INTEGER_OR_TEXT, a type of integer
// affinity, which stores the text 0042 as the integer 42 and 9104.0 as 9104:
// the file declares it TEXT, so that PROJ finds and reports each code as the
// table holds it, and two codes differ as their texts do.
std::string CodeAsText(std::string createTable) {
  const std::string integerOrText = "code INTEGER_OR_TEXT";
  if (const auto at = createTable.find(integerOrText); at != std::string::npos)
    createTable.replace(at, integerOrText.size(), "code TEXT");
  return createTable;
}

struct TCelestialBody {
  std::string authority = "PROJ";
  std::string code = "EARTH";
};

// The body PROJ's own WGS 84 ellipsoid lies on, so that the exported ones
// are of the same Earth whatever this PROJ calls it.
TCelestialBody EarthOf(const TPlainDatabase& proj) {
  TPlainStatement earth(proj,
                        "SELECT celestial_body_auth_name, celestial_body_code FROM ellipsoid "
                        "WHERE auth_name = 'EPSG' AND code = '7030'");
  if (!earth.Step()) return {};
  return {ColumnText(earth.Handle(), 0), ColumnText(earth.Handle(), 1)};
}

}  // namespace

double AsProjReadsIt(double stored) {
  char text[32];
  std::snprintf(text, sizeof text, "%.15g", stored);
  return std::strtod(text, nullptr);
}

std::string InstalledProjDatabase() {
  const char* path = proj_context_get_database_path(nullptr);
  if (path == nullptr || *path == '\0')
    throw std::runtime_error("PROJ finds no proj.db (is proj-data installed, or PROJ_DATA set?)");
  return path;
}

std::set<std::string> ProjAuthorities(const std::string& projDatabase) {
  const TPlainDatabase proj(projDatabase, SQLITE_OPEN_READONLY);
  TPlainStatement names(proj, "SELECT DISTINCT auth_name FROM authority_list");
  std::set<std::string> authorities;
  while (names.Step()) authorities.insert(Upper(ColumnText(names.Handle(), 0)));
  return authorities;
}

void WriteProjAuxiliaryDatabase(const std::string& path, const std::string& projDatabase,
                                const std::string& authority,
                                const std::vector<TExportableRow>& rows) {
  const TPlainDatabase proj(projDatabase, SQLITE_OPEN_READONLY);
  const TPlainDatabase file(path, SQLITE_OPEN_READWRITE);
  // The file is a temporary one, moved into place and synced only when
  // complete: a journal would protect nothing.
  file.Exec("PRAGMA journal_mode = OFF");
  file.Exec("PRAGMA synchronous = OFF");
  file.Exec("BEGIN");
  {
    TPlainStatement schema(proj,
                           "SELECT sql, type = 'table' AND name = 'ellipsoid' FROM sqlite_master "
                           "WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                           "ORDER BY rowid");
    while (schema.Step()) {
      const std::string sql = ColumnText(schema.Handle(), 0);
      file.Exec((sqlite3_column_int(schema.Handle(), 1) != 0 ? CodeAsText(sql) : sql).c_str());
    }
  }
  {
    TPlainStatement layout(proj,
                           "SELECT key, value FROM metadata WHERE key LIKE "
                           "'DATABASE.LAYOUT.VERSION.%'");
    TPlainStatement insert(file, "INSERT INTO metadata (key, value) VALUES (?1, ?2)");
    while (layout.Step()) {
      sqlite3_reset(insert.Handle());
      insert.BindText(1, ColumnText(layout.Handle(), 0));
      insert.BindText(2, ColumnText(layout.Handle(), 1));
      insert.Run();
    }
  }
  const TCelestialBody earth = EarthOf(proj);
  TPlainStatement insert(file,
                         "INSERT INTO ellipsoid (auth_name, code, name, description, "
                         "celestial_body_auth_name, celestial_body_code, semi_major_axis, "
                         "uom_auth_name, uom_code, inv_flattening, semi_minor_axis, deprecated) "
                         "VALUES (?1, ?2, ?3, NULL, ?4, ?5, ?6, 'EPSG', '9001', ?7, NULL, 0)");
  insert.BindText(1, authority);
  insert.BindText(4, earth.authority);
  insert.BindText(5, earth.code);
  for (const TExportableRow& row : rows) {
    sqlite3_reset(insert.Handle());
    insert.BindText(2, row.code);
    insert.BindText(3, row.name);
    sqlite3_bind_double(insert.Handle(), 6, row.semiMajorAxis);
    sqlite3_bind_double(insert.Handle(), 7, row.inverseFlattening);
    insert.Run();
    if (sqlite3_changes(file.Handle()) != 1)
      throw std::runtime_error(path + ": the ellipsoid " + row.code + " was not written");
  }
  {
    TPlainStatement numeric(file, "SELECT count(*) FROM ellipsoid WHERE typeof(code) <> 'text'");
    if (numeric.Step() && sqlite3_column_int(numeric.Handle(), 0) != 0)
      throw std::runtime_error(path + ": PROJ's ellipsoid table turned codes into numbers");
  }
  file.Exec("COMMIT");
}
