/*
 * Derives CODE's affinity from its declared type and lets SQLite itself convert typed codes, so
 * that the result matches a real insert. PreparedStore sets up a temporary table and the statement
 * text; Stored then binds a code, reads back the converted text and finishes the statement. Text
 * and Blob codes skip that round trip.
 */
#include "lib/user_database/code_form.h"

#include <algorithm>

namespace {

std::string Upper(std::string text) {
  // Changes a to z alone, so the result does not depend on the locale.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; });
  return text;
}

TAffinity CodeAffinity(const TPlainDatabase& file) {
  const char* type = nullptr;
  if (sqlite3_table_column_metadata(file.Handle(), "main", "ELLIPSOIDS", "CODE", &type, nullptr,
                                    nullptr, nullptr, nullptr) != SQLITE_OK)
    return TAffinity::Blob;
  return AffinityOfDeclaredType(type != nullptr ? type : "");
}

// The temporary table's declaration: a type name of the affinity alone, never
// the schema's own text.
const char* TypeNameOf(TAffinity affinity) {
  switch (affinity) {
    case TAffinity::Integer:
      return "INTEGER";
    case TAffinity::Text:
      return "TEXT";
    case TAffinity::Real:
      return "REAL";
    case TAffinity::Numeric:
      return "NUMERIC";
    case TAffinity::Blob:
      break;
  }
  // A column declared without a type name gets Blob affinity.
  return "";
}

// The fixed rowid makes each REPLACE overwrite the same row, so the table stays at one row. With
// Integer affinity, '07030' is stored as 7030 and comes back as '7030'.
std::string PreparedStore(const TPlainDatabase& file, TAffinity affinity) {
  file.Exec(("CREATE TEMP TABLE IF NOT EXISTS \"code form\" (CODE " +
             std::string(TypeNameOf(affinity)) + ")")
                .c_str());
  return "REPLACE INTO temp.\"code form\" (rowid, CODE) VALUES (1, ?1) RETURNING CAST(CODE AS "
         "TEXT)";
}

}  // namespace

TAffinity AffinityOfDeclaredType(const std::string& type) {
  const std::string upper = Upper(type);
  const auto has = [&](const char* part) { return upper.find(part) != std::string::npos; };
  // The order of the tests decides: "FLOATING POINT" contains INT, in POINT, and so is Integer
  // although FLOA would match further down.
  if (has("INT")) return TAffinity::Integer;
  if (has("CHAR") || has("CLOB") || has("TEXT")) return TAffinity::Text;
  if (has("BLOB") || upper.empty()) return TAffinity::Blob;
  if (has("REAL") || has("FLOA") || has("DOUB")) return TAffinity::Real;
  return TAffinity::Numeric;
}

TCodeForm::TCodeForm(const TPlainDatabase& file)
    : affinity_(CodeAffinity(file)), store_(file, PreparedStore(file, affinity_)) {}

std::string TCodeForm::Stored(const std::string& typed) {
  // TEXT and BLOB affinity store a text as it is: no statement needed (it
  // is most of an import's time otherwise).
  if (affinity_ == TAffinity::Text || affinity_ == TAffinity::Blob) return typed;
  // SQLite refuses a new binding on a statement that was stepped and not reset.
  sqlite3_reset(store_.Handle());
  store_.BindText(1, typed);
  store_.Step();
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(store_.Handle(), 0));
  // Copied before the statement is stepped again, which would invalidate SQLite's pointer.
  std::string stored(text != nullptr ? text : "",
                     std::size_t(sqlite3_column_bytes(store_.Handle(), 0)));
  store_.Run();  // a RETURNING statement writes when stepped to its end
  return stored;
}
