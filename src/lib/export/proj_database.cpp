#include "lib/export/proj_database.h"

#include <proj.h>

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "lib/figures/shortest_number.h"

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

// proj.db declares codes INTEGER_OR_TEXT, a type of integer affinity, which
// stores the text 0042 as the integer 42 and 9104.0 as 9104: the tables this
// file writes declare them TEXT, so that PROJ finds and reports each code as
// the table holds it, two codes differ as their texts do, and a datum finds
// its ellipsoid and a CRS its datum by the same text.
std::string CodesAsText(std::string createTable) {
  const std::string integerOrText = "INTEGER_OR_TEXT";
  for (auto at = createTable.find(integerOrText); at != std::string::npos;
       at = createTable.find(integerOrText, at))
    createTable.replace(at, integerOrText.size(), "TEXT");
  return createTable;
}

// The double PROJ takes from a column: it reads every value of its
// databases as sqlite3_column_text gives it (a REAL as 15 significant
// digits, a BLOB as its bytes) and parses that text; none for a text that
// is no number.
std::optional<double> AsProjReadsIt(sqlite3_stmt* statement, int column) {
  const std::string text = ColumnText(statement, column);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A figure's text as PROJ must receive it. PROJ reads its databases
// through temporary views that join proj.db's tables with this file's, and
// the columns of such a view take proj.db's FLOAT affinity: where PROJ's
// query materializes the view (its ellipsoid query joins the celestial
// body), a figure stored as text is turned back into a REAL there, and
// read as 15 digits again. Affinity never converts a BLOB, and SQLite gives
// a BLOB's bytes as its text: the text is stored as a BLOB. proj.db's CHECK
// constraints hold such a value greater than any number, so they hold
// nothing back from it; every exported row lies within the checker's
// plausibility ranges (a 6,300,000 to 6,400,000 m, 1/f 0 or 250 to 350),
// well within them.
void BindFigureText(sqlite3_stmt* insert, int index, const std::string& text) {
  sqlite3_bind_blob(insert, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
}

std::string ColumnBytes(sqlite3_stmt* statement, int column) {
  const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, column));
  return bytes != nullptr ? std::string(bytes, sqlite3_column_bytes(statement, column)) : "";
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

// Copies the statements of `kinds` ('table', 'index', 'view', 'trigger')
// of proj.db's schema, in its order.
void CopySchema(const TPlainDatabase& proj, const TPlainDatabase& file, const char* kinds) {
  TPlainStatement schema(proj,
                         std::string("SELECT sql, type = 'table' AND name IN ('ellipsoid', "
                                     "'geodetic_datum', 'geodetic_crs', 'usage') FROM "
                                     "sqlite_master WHERE type IN (") +
                             kinds +
                             ") AND sql IS NOT NULL AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                             "ORDER BY rowid");
  while (schema.Step()) {
    const std::string sql = ColumnText(schema.Handle(), 0);
    file.Exec((sqlite3_column_int(schema.Handle(), 1) != 0 ? CodesAsText(sql) : sql).c_str());
  }
}

void CopyLayoutVersion(const TPlainDatabase& proj, const TPlainDatabase& file) {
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

}  // namespace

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

std::string UnknownDatumName(const std::string& ellipsoidName) {
  return "Unknown datum based upon the " + ellipsoidName + " ellipsoid";
}

TProjAuxiliaryDatabase::TProjAuxiliaryDatabase(const std::string& path,
                                               const std::string& projDatabase,
                                               const std::string& authority, TProjObjects objects)
    : file_(path, SQLITE_OPEN_READWRITE), projDatabase_(projDatabase) {
  // The file is a temporary one, moved into place and synced only when
  // complete: a journal would protect nothing.
  file_.Exec("PRAGMA journal_mode = OFF");
  file_.Exec("PRAGMA synchronous = OFF");
  file_.Exec("BEGIN");
  const TPlainDatabase proj(projDatabase, SQLITE_OPEN_READONLY);
  CopySchema(proj, file_, "'table', 'index'");
  CopyLayoutVersion(proj, file_);
  const TCelestialBody earth = EarthOf(proj);
  // ?1 authority, ?2 code, ?3 name (each statement binds what it names).
  ellipsoid_.emplace(file_,
                     "INSERT INTO ellipsoid (auth_name, code, name, celestial_body_auth_name, "
                     "celestial_body_code, semi_major_axis, uom_auth_name, uom_code, "
                     "inv_flattening, semi_minor_axis, deprecated) "
                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6, 'EPSG', '9001', ?7, NULL, 0)");
  sqliteText_.emplace(file_, "SELECT ?1");
  ellipsoid_->BindText(1, authority);
  ellipsoid_->BindText(4, earth.authority);
  ellipsoid_->BindText(5, earth.code);
  if (objects == TProjObjects::EllipsoidsOnly) return;
  datum_.emplace(file_,
                 "INSERT INTO geodetic_datum (auth_name, code, name, ellipsoid_auth_name, "
                 "ellipsoid_code, prime_meridian_auth_name, prime_meridian_code, deprecated) "
                 "VALUES (?1, ?2, ?3, ?1, ?2, 'EPSG', '8901', 0)");
  crs_.emplace(file_,
               "INSERT INTO geodetic_crs (auth_name, code, name, type, "
               "coordinate_system_auth_name, coordinate_system_code, datum_auth_name, "
               "datum_code, deprecated) "
               "VALUES (?1, ?2, ?3, 'geographic 2D', 'EPSG', '6422', ?1, ?2, 0)");
  usage_.emplace(file_,
                 "INSERT INTO usage (object_table_name, object_auth_name, object_code, "
                 "extent_auth_name, extent_code, scope_auth_name, scope_code) "
                 "VALUES (?3, ?1, ?2, 'EPSG', '1262', 'EPSG', '1024')");
  for (TPlainStatement* statement : {&*datum_, &*crs_, &*usage_}) statement->BindText(1, authority);
}

void TProjAuxiliaryDatabase::Insert(TPlainStatement& insert, const TExportableRow& row,
                                    const char* what) {
  insert.Run();
  sqlite3_reset(insert.Handle());
  if (sqlite3_changes(file_.Handle()) != 1)
    throw std::runtime_error(file_.Path() + ": the " + what + " " + row.code + " was not written");
}

void TProjAuxiliaryDatabase::BindFigure(int index, double value) {
  sqlite3_reset(sqliteText_->Handle());
  sqlite3_bind_double(sqliteText_->Handle(), 1, value);
  sqliteText_->Step();
  if (AsProjReadsIt(sqliteText_->Handle(), 0) == value)
    sqlite3_bind_double(ellipsoid_->Handle(), index, value);
  else
    BindFigureText(ellipsoid_->Handle(), index, ShortestText(value));
}

void TProjAuxiliaryDatabase::CheckFigures() const {
  TPlainStatement figures(file_,
                          "SELECT code, semi_major_axis, inv_flattening, semi_minor_axis "
                          "FROM ellipsoid");
  sqlite3_stmt* row = figures.Handle();
  while (figures.Step()) {
    for (int column = 1; column <= 3; ++column) {
      const int type = sqlite3_column_type(row, column);
      if (type == SQLITE_NULL && column == 3) continue;
      const std::optional<double> read = AsProjReadsIt(row, column);
      const bool exact =
          read && ((type == SQLITE_FLOAT && *read == sqlite3_column_double(row, column)) ||
                   (type == SQLITE_BLOB && ShortestText(*read) == ColumnBytes(row, column)));
      if (!exact)
        throw std::runtime_error(std::string("the PROJ database would not give the ") +
                                 sqlite3_column_name(row, column) + " of the ellipsoid " +
                                 ColumnText(row, 0) + " to the last bit; nothing was written");
    }
  }
}

void TProjAuxiliaryDatabase::Add(const TExportableRow& row) {
  ellipsoid_->BindText(2, row.code);
  ellipsoid_->BindText(3, row.name);
  BindFigure(6, row.semiMajorAxis);
  BindFigure(7, row.inverseFlattening);
  Insert(*ellipsoid_, row, "ellipsoid");
  if (!datum_) return;
  const std::string name = UnknownDatumName(row.name);
  for (TPlainStatement* statement : {&*datum_, &*crs_, &*usage_}) statement->BindText(2, row.code);
  datum_->BindText(3, name);
  Insert(*datum_, row, "datum");
  crs_->BindText(3, name);
  Insert(*crs_, row, "CRS");
  usage_->BindText(3, "geodetic_datum");
  Insert(*usage_, row, "datum's usage");
  usage_->BindText(3, "geodetic_crs");
  Insert(*usage_, row, "CRS's usage");
}

void TProjAuxiliaryDatabase::Commit() {
  {
    TPlainStatement numeric(
        file_,
        "SELECT (SELECT count(*) FROM ellipsoid WHERE typeof(code) <> 'text') + "
        "(SELECT count(*) FROM geodetic_datum WHERE typeof(code) <> 'text' OR "
        "typeof(ellipsoid_code) <> 'text') + "
        "(SELECT count(*) FROM geodetic_crs WHERE typeof(code) <> 'text' OR "
        "typeof(datum_code) <> 'text') + "
        "(SELECT count(*) FROM usage WHERE typeof(object_code) <> 'text')");
    if (numeric.Step() && sqlite3_column_int(numeric.Handle(), 0) != 0)
      throw std::runtime_error(file_.Path() + ": PROJ's tables turned codes into numbers");
  }
  CheckFigures();
  // proj.db's triggers check each insert against views over all its tables,
  // which costs more per row the more rows the file holds: created after the
  // rows, which are made valid, they and the views cost nothing per row.
  CopySchema(TPlainDatabase(projDatabase_, SQLITE_OPEN_READONLY), file_, "'view', 'trigger'");
  file_.Exec("COMMIT");
}
