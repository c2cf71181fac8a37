// An ellipsoid in the formats of the geodetic tools: a WKT2:2019 ELLIPSOID
// node and a PROJ string. Numbers are the shortest texts that read back to
// the same doubles, so the text carries the stored values bit for bit.
#pragma once

#include <string>

// ELLIPSOID["<name>",<a>,<1/f>,LENGTHUNIT["metre",1]]; a double quote in the
// name is doubled, as WKT quotes it.
std::string EllipsoidWkt2(const std::string& name, double semiMajorAxis, double inverseFlattening);

// +a=<a> +rf=<1/f>
std::string EllipsoidProjString(double semiMajorAxis, double inverseFlattening);
