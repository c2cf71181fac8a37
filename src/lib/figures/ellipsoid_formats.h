// An ellipsoid in the formats of the geodetic tools: a WKT2:2019 ELLIPSOID
// node and a PROJ string. Numbers are the shortest texts that read back to
// the same doubles, so the text carries the stored values bit for bit.
#pragma once

#include <string>

// ELLIPSOID["<name>",<a>,<1/f>,LENGTHUNIT["metre",1]]; a double quote in the
// name is doubled, as WKT quotes it. A sphere's 1/f is 0.
std::string EllipsoidWkt2(const std::string& name, double semiMajorAxis, double inverseFlattening);

// The same node with the ellipsoid's identifier, ID["<authority>",<code>]
// after the unit: the code bare when it is an integer written as a reader
// writes it back (7030, not 0042 or 9104.0), else quoted.
std::string EllipsoidWkt2(const std::string& name, double semiMajorAxis, double inverseFlattening,
                          const std::string& authority, const std::string& code);

// +a=<a> +rf=<1/f>; for a sphere (1/f = 0) +R=<a>, as PROJ takes it.
std::string EllipsoidProjString(double semiMajorAxis, double inverseFlattening);
