#include "lib/figures/ellipsoid_formats.h"

#include "lib/figures/shortest_number.h"

namespace {

std::string WktQuoted(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

}  // namespace

std::string EllipsoidWkt2(const std::string& name, double semiMajorAxis, double inverseFlattening) {
  return "ELLIPSOID[" + WktQuoted(name) + "," + ShortestText(semiMajorAxis) + "," +
         ShortestText(inverseFlattening) + ",LENGTHUNIT[\"metre\",1]]";
}

std::string EllipsoidProjString(double semiMajorAxis, double inverseFlattening) {
  return "+a=" + ShortestText(semiMajorAxis) + " +rf=" + ShortestText(inverseFlattening);
}
