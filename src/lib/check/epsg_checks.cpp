#include "lib/check/epsg_checks.h"

#include <proj.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <stdexcept>

#include "lib/plain_sqlite/plain_sqlite.h"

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

struct TEpsgReference::TContext {
  PJ_CONTEXT* handle;

  std::optional<TEpsgEllipsoid> Find(const std::string& code) const {
    PJ* ellipsoid = proj_create_from_database(handle, "EPSG", code.c_str(), PJ_CATEGORY_ELLIPSOID,
                                              false, nullptr);
    if (ellipsoid == nullptr) return std::nullopt;
    TEpsgEllipsoid found{proj_get_name(ellipsoid), 0, 0, false};
    double semiMinorAxis;
    int semiMinorAxisComputed = 0;
    proj_ellipsoid_get_parameters(handle, ellipsoid, &found.semiMajorAxis, &semiMinorAxis,
                                  &semiMinorAxisComputed, &found.inverseFlattening);
    found.flatteningDerived = !semiMinorAxisComputed;
    proj_destroy(ellipsoid);
    return found;
  }

  // Whether `name` is one of PROJ's aliases of the EPSG ellipsoid `code`
  // (Krasovsky_1940 for 7024), spelled exactly, or with blanks where the
  // alias has underscores. PROJ's C API gives no aliases, and its search by
  // name ignores case, so they are read from its database itself.
  bool IsAlias(const std::string& name, const std::string& code) const {
    try {
      if (!aliases) {
        aliases = std::make_unique<TPlainDatabase>(proj_context_get_database_path(handle),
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

TEpsgReference::TEpsgReference() : context_(new TContext{proj_context_create()}) {
  if (context_->handle == nullptr) throw std::runtime_error("PROJ could not start");
  proj_log_level(context_->handle, PJ_LOG_NONE);  // an unknown code is a finding, not a message
  if (proj_context_get_database_path(context_->handle) == nullptr) {
    proj_context_destroy(context_->handle);  // no destructor runs for a constructor that throws
    throw std::runtime_error("PROJ's database (proj.db) cannot be found or read");
  }
}

TEpsgReference::~TEpsgReference() {
  proj_context_destroy(context_->handle);
}

std::string TEpsgReference::Source() const {
  const char* version = proj_context_get_database_metadata(context_->handle, "EPSG.VERSION");
  return std::string("EPSG ") + (version != nullptr ? version : "(version unknown)") +
         " via PROJ " + proj_info().version;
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
