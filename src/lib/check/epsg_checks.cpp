#include "lib/check/epsg_checks.h"

#include <proj.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>

namespace {

struct TEpsgEllipsoid {
  std::string name;
  double semiMajorAxis;      // metres
  double inverseFlattening;  // 0 for a sphere
  bool flatteningDerived;    // EPSG defines b; PROJ derived 1/f from a and b
};

class TEpsgDatabase {
 public:
  TEpsgDatabase() : context_(proj_context_create()) {
    if (context_ == nullptr) throw std::runtime_error("PROJ could not start");
    proj_log_level(context_, PJ_LOG_NONE);  // an unknown code is a finding, not a message
    if (proj_context_get_database_path(context_) == nullptr) {
      proj_context_destroy(context_);  // no destructor runs for a constructor that throws
      throw std::runtime_error("PROJ's database (proj.db) cannot be found or read");
    }
  }
  ~TEpsgDatabase() { proj_context_destroy(context_); }
  TEpsgDatabase(const TEpsgDatabase&) = delete;
  TEpsgDatabase& operator=(const TEpsgDatabase&) = delete;

  std::optional<TEpsgEllipsoid> Find(const std::string& code) const {
    PJ* ellipsoid = proj_create_from_database(context_, "EPSG", code.c_str(), PJ_CATEGORY_ELLIPSOID,
                                              false, nullptr);
    if (ellipsoid == nullptr) return std::nullopt;
    TEpsgEllipsoid found{proj_get_name(ellipsoid), 0, 0, false};
    double semiMinorAxis;
    int semiMinorAxisComputed = 0;
    proj_ellipsoid_get_parameters(context_, ellipsoid, &found.semiMajorAxis, &semiMinorAxis,
                                  &semiMinorAxisComputed, &found.inverseFlattening);
    found.flatteningDerived = !semiMinorAxisComputed;
    proj_destroy(ellipsoid);
    return found;
  }

 private:
  PJ_CONTEXT* context_;
};

bool AllDigits(const TCell& code) {
  return !code.IsNull() && !code.text.empty() &&
         std::all_of(code.text.begin(), code.text.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

void Compare(const TEllipsoidRow& row, const TEpsgEllipsoid& epsg,
             std::vector<TFinding>& findings) {
  const std::string source = "EPSG " + row.code.text;
  if (!row.name.IsNull() && row.name.text != epsg.name)
    findings.push_back({&row, "epsg-name",
                        "NAME is '" + row.name.text + "'; " + source + " is '" + epsg.name + "'"});
  if (row.a.IsNumber() &&
      !(std::fabs(row.a.number - epsg.semiMajorAxis) <= kSemiMajorAxisTolerance))
    findings.push_back({&row, "epsg-a",
                        "A is " + NumberText(row.a.number) + " m; " + source + " gives " +
                            NumberText(epsg.semiMajorAxis) + " m"});
  if (row.invF.IsNumber() &&
      !(std::fabs(row.invF.number - epsg.inverseFlattening) <= kInverseFlatteningTolerance))
    findings.push_back({&row, "epsg-inv-f",
                        "INV_F is " + NumberText(row.invF.number) + "; " + source + " gives " +
                            NumberText(epsg.inverseFlattening) +
                            (epsg.flatteningDerived ? " (derived from its a and b)" : "")});
}

}  // namespace

std::vector<TFinding> CheckAgainstEpsg(const std::vector<TEllipsoidRow>& rows) {
  const TEpsgDatabase epsg;
  std::vector<TFinding> findings;
  for (const TEllipsoidRow& row : rows) {
    if (!AllDigits(row.code)) continue;
    if (const auto found = epsg.Find(row.code.text))
      Compare(row, *found, findings);
    else
      findings.push_back(
          {&row, "epsg-unknown", "PROJ's database has no EPSG ellipsoid " + row.code.text});
  }
  return findings;
}
