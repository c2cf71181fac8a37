// Reading an ellipsoid from the texts of the geodetic tools, through PROJ.
#pragma once

#include <string>
#include <string_view>

// An ellipsoid as a definition gives it, lengths in metres.
struct TEllipsoidDefinition {
  std::string name;  // empty when the definition names none
  std::string code;  // the EPSG code, when PROJ knows one
  double semiMajorAxis = 0;
  double semiMinorAxis = 0;
  // The definition gave b rather than 1/f; inverseFlattening is then PROJ's
  // own derivation, which the editor does not use.
  bool semiMinorAxisGiven = false;
  double inverseFlattening = 0;  // 0 for a sphere
};

enum class TDefinitionStatus {
  Read,
  NotADefinition,  // no text PROJ reads as an ellipsoid, or one without an ellipsoid
  ProjMissing,     // the PROJ library could not be loaded
  // Beyond the size or parameter bound of ClassifyDefinition: not handed to
  // PROJ, whose reading of it could take minutes.
  TooLarge,
};

struct TDefinitionReading {
  TDefinitionStatus status = TDefinitionStatus::NotADefinition;
  TEllipsoidDefinition definition;  // when Read
};

// Reads a WKT node (ELLIPSOID[...], SPHEROID[...], or any WKT object with an
// ellipsoid, such as a CRS), a PROJ string (+a= +rf=, +a= +b=, +ellps=name,
// +R=, with or without +proj=), or an authority code "EPSG:nnnn" of an
// ellipsoid, a CRS or a datum, looked up in PROJ's database. Blanks around
// the text are ignored. Loads PROJ on first use.
TDefinitionReading ReadEllipsoidDefinition(std::string_view text);
