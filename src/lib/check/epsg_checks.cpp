#include "lib/check/epsg_checks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <stdexcept>

#include "lib/plain_sqlite/plain_sqlite.h"
#include "lib/proj/proj_library.h"

namespace {

struct TEpsgEllipsoid {
  std::string name;
  double semiMajorAxis;      // metres
  double inverseFlattening;  // 0 for a sphere
  bool flatteningDerived;    // EPSG defines b; PROJ derived 1/f from a and b
};

bool AllDigits(const TCell& code) {
  return !code.IsNull() && !code.IsBlob() && !code.text.empty() &&
         std::all_of(code.text.begin(), code.text.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

// A signed difference, the row's value minus EPSG's: "+0.200 mm".
std::string Difference(const char* format, double difference) {
  char text[48];
  std::snprintf(text, sizeof text, format, difference);
  return text;
}

}  // namespace

// PROJ is loaded by the first TEpsgReference: a check without EPSG loads
// none of its thirty-odd libraries. Its one context is the library's, with
// PROJ's logging off (an unknown code is a finding, not a message).
struct TEpsgReference::TContext {
  const TProjLibrary& proj;

  std::optional<TEpsgEllipsoid> Find(const std::string& code) const {
    PJ* ellipsoid = proj.create_from_database(proj.Context(), "EPSG", code.c_str(),
                                              PJ_CATEGORY_ELLIPSOID, false, nullptr);
    if (ellipsoid == nullptr) return std::nullopt;
    TEpsgEllipsoid found{proj.get_name(ellipsoid), 0, 0, false};
    double semiMinorAxis;
    int semiMinorAxisComputed = 0;
    proj.ellipsoid_get_parameters(proj.Context(), ellipsoid, &found.semiMajorAxis, &semiMinorAxis,
                                  &semiMinorAxisComputed, &found.inverseFlattening);
    found.flatteningDerived = !semiMinorAxisComputed;
    proj.destroy(ellipsoid);
    return found;
  }

  // Whether `name` is one of PROJ's aliases of the EPSG ellipsoid `code`
  // (Krasovsky_1940 for 7024), spelled exactly, or with blanks where the
  // alias has underscores. PROJ's C API gives no aliases, and its search by
  // name ignores case, so they are read from its database itself.
  bool IsAlias(const std::string& name, const std::string& code) const {
    try {
      if (!aliases) {
        aliases = std::make_unique<TPlainDatabase>(proj.context_get_database_path(proj.Context()),
                                                   SQLITE_OPEN_READONLY);
        findAlias = std::make_unique<TPlainStatement>(
            *aliases,
            "SELECT 1 FROM alias_name WHERE table_name = 'ellipsoid' AND auth_name = 'EPSG' AND "
            "code = ?1 AND replace(alt_name, '_', ' ') = replace(?2, '_', ' ')");
      }
      sqlite3_reset(findAlias->Handle());
      findAlias->BindText(1, code);
      findAlias->BindText(2, name);
      return findAlias->Step();
    } catch (const TSqliteError&) {
      return false;  // a proj.db without aliases
    }
  }

  mutable std::unique_ptr<TPlainDatabase> aliases = nullptr;
  mutable std::unique_ptr<TPlainStatement> findAlias = nullptr;
};

TEpsgReference::TEpsgReference() : context_(new TContext{ProjLibrary()}) {
  const TProjLibrary& proj = context_->proj;
  if (!proj.Loaded()) throw std::runtime_error("PROJ could not be loaded: " + proj.LoadError());
  if (proj.context_get_database_path(proj.Context()) == nullptr)
    throw std::runtime_error("PROJ's database (proj.db) cannot be found or read");
}

TEpsgReference::~TEpsgReference() = default;

std::string TEpsgReference::Source() const {
  const TProjLibrary& proj = context_->proj;
  const char* version = proj.context_get_database_metadata(proj.Context(), "EPSG.VERSION");
  return std::string("EPSG ") + (version != nullptr ? version : "(version unknown)") +
         " via PROJ " + proj.info().version;
}

bool TEpsgReference::Defines(const TEllipsoidRow& row) const {
  if (!AllDigits(row.code) || !row.a.IsFiniteNumber() || !row.invF.IsFiniteNumber()) return false;
  const std::optional<TEpsgEllipsoid> epsg = context_->Find(row.code.text);
  return epsg && std::fabs(row.a.number - epsg->semiMajorAxis) <= kSemiMajorAxisTolerance &&
         std::fabs(row.invF.number - epsg->inverseFlattening) <= kInverseFlatteningTolerance;
}

void TEpsgReference::Check(const TEllipsoidRow& row, std::vector<TFinding>& findings) const {
  if (!AllDigits(row.code)) return;
  const std::optional<TEpsgEllipsoid> epsg = context_->Find(row.code.text);
  if (!epsg) {
    findings.push_back(
        FindingOf(row, "epsg-unknown", "PROJ's database has no EPSG ellipsoid " + row.code.text));
    return;
  }
  const std::string source = "EPSG " + row.code.text;
  if (!row.name.IsNull() && row.name.text != epsg->name &&
      !context_->IsAlias(row.name.text, row.code.text))
    findings.push_back(
        FindingOf(row, "epsg-name",
                  "NAME is '" + row.name.text + "'; " + source + " is '" + epsg->name + "'"));
  if (row.a.IsFiniteNumber() &&
      !(std::fabs(row.a.number - epsg->semiMajorAxis) <= kSemiMajorAxisTolerance))
    findings.push_back(
        FindingOf(row, "epsg-a",
                  "A is " + NumberText(row.a.number) + " m; " + source + " gives " +
                      NumberText(epsg->semiMajorAxis) + " m (\u0394a " +
                      Difference("%+.3f mm", (row.a.number - epsg->semiMajorAxis) * 1e3) + ")"));
  if (row.invF.IsFiniteNumber() &&
      !(std::fabs(row.invF.number - epsg->inverseFlattening) <= kInverseFlatteningTolerance))
    findings.push_back(FindingOf(
        row, "epsg-inv-f",
        "INV_F is " + NumberText(row.invF.number) + "; " + source + " gives " +
            NumberText(epsg->inverseFlattening) +
            (epsg->flatteningDerived ? " (derived from its a and b)" : "") + " (\u0394(1/f) " +
            Difference("%+.3g", row.invF.number - epsg->inverseFlattening) + ")"));
}
