/*
 * Builds one line of text that sets a row's a and 1/f against EPSG's values for the same code. The
 * checks run from the code's form through the PROJ lookup to the figures themselves, and each one
 * that fails ends the line with its reason. Only when both sides have both numbers are the
 * differences taken and judged.
 */
#include "gui/window/epsg_comparison.h"

#include <cmath>

#include "lib/check/epsg_checks.h"  // the checker's tolerances alone
#include "lib/figures/shortest_number.h"
#include "lib/proj/epsg_ellipsoids.h"
#include "lib/proj/proj_library.h"

namespace {

QString Text(const std::string& text) {
  return QString::fromStdString(text);
}

// A difference as a person reads it: 6 significant digits, a sign always.
QString Signed(double value) {
  const QString digits = Text(SignificantText(value, 6));
  // A negative number brings its own minus, so only the plus has to be added; zero gets none.
  return value > 0 ? "+" + digits : digits;
}

}  // namespace

std::optional<QString> EpsgComparisonLine(const std::string& code,
                                          const TEllipsoidFigures& figures) {
  if (code.empty() || code.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  const TEpsgLookup lookup = FindEpsgEllipsoid(code);
  if (lookup.status == TEpsgListStatus::ProjMissing)
    return QString(
               "not compared: the PROJ library cannot be loaded (%1, in Debian's package "
               "libproj25)")
        .arg(kProjSoname);
  if (lookup.status == TEpsgListStatus::NoDatabase)
    return QString("not compared: PROJ finds no database (proj.db, in Debian's package proj-data)");
  if (!lookup.ellipsoid) return QString("EPSG has no ellipsoid %1").arg(Text(code));

  const TEpsgEllipsoid& epsg = *lookup.ellipsoid;
  // Each part is filled in before it is appended, so a percent sign in an EPSG name is never taken
  // for a marker of a later part.
  QString line = QString("EPSG:%1 %2: a %3 m")
                     .arg(Text(code), Text(epsg.name), Text(ShortestText(epsg.semiMajorAxis)));
  if (epsg.IsSphere()) return line + ", a sphere (no 1/f): not compared";
  line += QString(", 1/f %1%2")
              .arg(Text(ShortestText(epsg.inverseFlattening)),
                   epsg.semiMinorAxisGiven ? " (from its a and b)" : "");
  // EPSG's own values stay in the line even when the row has nothing to compare with them.
  if (!figures.semiMajorAxis || !figures.inverseFlattening)
    return line + "; the shown a or 1/f is not a number: not compared";
  // Shown minus EPSG: 6378137.001 against 6378137 is about +0.001 m, printed as +1 mm.
  const double deltaA = *figures.semiMajorAxis - epsg.semiMajorAxis;
  const double deltaInvF = *figures.inverseFlattening - epsg.inverseFlattening;
  // Both differences must pass, and one exactly at its tolerance does. The test uses the unrounded
  // values in metres, not the six digits printed.
  const bool within = std::fabs(deltaA) <= kSemiMajorAxisTolerance &&
                      std::fabs(deltaInvF) <= kInverseFlatteningTolerance;
  return line + QString("; Δa %1 mm, Δ(1/f) %2: %3 the checker's tolerances (%4 mm, %5)")
                    .arg(Signed(deltaA * 1000), Signed(deltaInvF), within ? "within" : "outside",
                         Text(SignificantText(kSemiMajorAxisTolerance * 1000, 6)),
                         Text(SignificantText(kInverseFlatteningTolerance, 6)));
}
