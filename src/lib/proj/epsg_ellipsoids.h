// The ellipsoids of PROJ's EPSG database, for choosing one to add.
#pragma once

#include <optional>
#include <string>
#include <vector>

// One ellipsoid as PROJ gives it, lengths in metres (PROJ converts those
// defined in feet).
struct TEpsgEllipsoid {
  std::string code;  // "7019"
  std::string name;  // "GRS 1980"
  // The other names PROJ's database knows it by ("GRS_1980"), in its order.
  std::vector<std::string> aliases;
  double semiMajorAxis = 0;
  double semiMinorAxis = 0;
  // EPSG defines it by a and b; inverseFlattening is then PROJ's own
  // derivation in doubles.
  bool semiMinorAxisGiven = false;
  double inverseFlattening = 0;  // 0 for a sphere
  // The short names and descriptions of PROJ's built-in ellipsoids of the
  // same figure, a and 1/f (or b) equal to the last bit ("intl",
  // "International 1909 (Hayford)"), in PROJ's order.
  std::vector<std::string> projNames;
  bool IsSphere() const { return semiMajorAxis == semiMinorAxis; }
};

enum class TEpsgListStatus {
  Listed,
  ProjMissing,  // the PROJ library could not be loaded
  NoDatabase,   // PROJ found no database, or no EPSG ellipsoid in it
};

struct TEpsgList {
  TEpsgListStatus status = TEpsgListStatus::ProjMissing;
  std::vector<TEpsgEllipsoid> ellipsoids;  // by code, in numeric order; no deprecated ones
  std::string datasetVersion;              // "v10.076"; empty when the database names none
};

// Every EPSG ellipsoid of PROJ's database, with the aliases of its
// alias_name table (read-only through SQLite; none when that table cannot
// be read) and the names of PROJ's built-in ellipsoids of its figure. Loads
// PROJ on first use.
TEpsgList ListEpsgEllipsoids();

// The EPSG ellipsoid of one code, as the list gives it (aliases aside).
struct TEpsgLookup {
  TEpsgListStatus status = TEpsgListStatus::ProjMissing;  // Listed: PROJ read its database
  std::optional<TEpsgEllipsoid> ellipsoid;                // none when EPSG has no such code
};

// Looks `code` up in PROJ's EPSG database, deprecated codes included. Loads
// PROJ on first use.
TEpsgLookup FindEpsgEllipsoid(const std::string& code);
