#include "lib/proj/epsg_ellipsoids.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "lib/proj/proj_library.h"

namespace {

using TAliases = std::map<std::string, std::vector<std::string>>;

// `path` as an SQLite file URI that opens it immutable: without locks. An
// absolute path gets an empty authority, so that a leading "//" stays part
// of the path.
std::string ImmutableUri(const char* path) {
  std::string uri = path[0] == '/' ? "file://" : "file:";
  for (const char* c = path; *c != '\0'; ++c) {
    if (*c == '%' || *c == '?' || *c == '#') {
      static constexpr char kHex[] = "0123456789ABCDEF";
      const auto byte = static_cast<unsigned char>(*c);
      uri += {'%', kHex[byte >> 4], kHex[byte & 15]};
    } else {
      uri += *c;
    }
  }
  return uri + "?immutable=1";
}

// The alias_name rows of EPSG ellipsoids, by code. The database is PROJ's
// own file, which a package installs and nothing writes while programs read
// it: it is opened immutable, apart from PROJ's connection, so that a lock
// another program holds on it (an exclusive one stops every reader) cannot
// take the aliases away. A file that cannot be read gives no aliases, and
// the list goes on without them.
TAliases AliasesByCode(const char* databasePath) {
  TAliases aliases;
  if (databasePath == nullptr) return aliases;
  sqlite3* database = nullptr;
  if (sqlite3_open_v2(ImmutableUri(databasePath).c_str(), &database,
                      SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(database,
                           "SELECT code, alt_name FROM alias_name WHERE table_name = 'ellipsoid' "
                           "AND auth_name = 'EPSG' ORDER BY rowid",
                           -1, &statement, nullptr) == SQLITE_OK) {
      while (sqlite3_step(statement) == SQLITE_ROW) {
        const auto* code = sqlite3_column_text(statement, 0);
        const auto* alias = sqlite3_column_text(statement, 1);
        if (code != nullptr && alias != nullptr)
          aliases[reinterpret_cast<const char*>(code)].emplace_back(
              reinterpret_cast<const char*>(alias));
      }
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(database);
  return aliases;
}

// "a=6378388.0" -> 6378388; empty when `text` is not `key` and a number.
std::optional<double> BuiltInNumber(const char* text, std::string_view key) {
  if (text == nullptr || std::string_view(text).substr(0, key.size()) != key) return std::nullopt;
  const char* number = text + key.size();
  char* end = nullptr;
  const double value = std::strtod(number, &end);
  if (end == number || *end != '\0') return std::nullopt;
  return value;
}

// Whether PROJ's built-in ellipsoid `builtIn` has the figure of `entry`.
bool SameFigure(const PJ_ELLPS& builtIn, const TEpsgEllipsoid& entry) {
  if (BuiltInNumber(builtIn.major, "a=") != entry.semiMajorAxis) return false;
  if (const auto rf = BuiltInNumber(builtIn.ell, "rf="))
    return !entry.semiMinorAxisGiven && *rf == entry.inverseFlattening;
  const auto b = BuiltInNumber(builtIn.ell, "b=");
  return b && entry.semiMinorAxisGiven && *b == entry.semiMinorAxis;
}

bool ByNumericCode(const TEpsgEllipsoid& left, const TEpsgEllipsoid& right) {
  if (left.code.size() != right.code.size()) return left.code.size() < right.code.size();
  return left.code < right.code;
}

// EPSG's ellipsoid `code` with its name, a, b and 1/f as PROJ gives them;
// none when PROJ has no such ellipsoid or cannot give its figures.
std::optional<TEpsgEllipsoid> ReadEpsgEllipsoid(TProjLibrary& proj, const char* code) {
  PJ* ellipsoid = proj.create_from_database(proj.Context(), "EPSG", code, PJ_CATEGORY_ELLIPSOID,
                                            false, nullptr);
  if (ellipsoid == nullptr) return std::nullopt;
  TEpsgEllipsoid entry;
  entry.code = code;
  if (const char* name = proj.get_name(ellipsoid)) entry.name = name;
  int semiMinorComputed = 1;
  const bool read = proj.ellipsoid_get_parameters(proj.Context(), ellipsoid, &entry.semiMajorAxis,
                                                  &entry.semiMinorAxis, &semiMinorComputed,
                                                  &entry.inverseFlattening);
  proj.destroy(ellipsoid);
  if (!read) return std::nullopt;
  entry.semiMinorAxisGiven = semiMinorComputed == 0;
  return entry;
}

}  // namespace

TEpsgList ListEpsgEllipsoids() {
  TProjLibrary& proj = ProjLibrary();
  if (!proj.Loaded()) return {};

  TEpsgList list{TEpsgListStatus::Listed, {}, {}};
  if (const char* version = proj.context_get_database_metadata(proj.Context(), "EPSG.VERSION"))
    list.datasetVersion = version;
  TAliases aliases = AliasesByCode(proj.context_get_database_path(proj.Context()));
  PROJ_STRING_LIST codes =
      proj.get_codes_from_database(proj.Context(), "EPSG", PJ_TYPE_ELLIPSOID, false);
  for (PROJ_STRING_LIST code = codes; code != nullptr && *code != nullptr; ++code) {
    std::optional<TEpsgEllipsoid> read = ReadEpsgEllipsoid(proj, *code);
    if (!read) continue;
    TEpsgEllipsoid& entry = *read;
    if (const auto found = aliases.find(entry.code); found != aliases.end())
      entry.aliases = std::move(found->second);
    for (const PJ_ELLPS* builtIn = proj.list_ellps(); builtIn != nullptr && builtIn->id != nullptr;
         ++builtIn) {
      if (!SameFigure(*builtIn, entry)) continue;
      entry.projNames.emplace_back(builtIn->id);
      if (builtIn->name != nullptr) entry.projNames.emplace_back(builtIn->name);
    }
    list.ellipsoids.push_back(std::move(entry));
  }
  if (codes != nullptr) proj.string_list_destroy(codes);
  if (list.ellipsoids.empty()) list.status = TEpsgListStatus::NoDatabase;
  std::sort(list.ellipsoids.begin(), list.ellipsoids.end(), ByNumericCode);
  return list;
}

TEpsgLookup FindEpsgEllipsoid(const std::string& code) {
  TProjLibrary& proj = ProjLibrary();
  if (!proj.Loaded()) return {};
  if (proj.context_get_database_path(proj.Context()) == nullptr)
    return {TEpsgListStatus::NoDatabase, std::nullopt};
  return {TEpsgListStatus::Listed, ReadEpsgEllipsoid(proj, code.c_str())};
}
