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

// WKT2 takes an identifier's code as an unsigned integer or as quoted text.
// Only a code a reader gives back as the same text is written bare: 0042
// would be read as 42.
std::string WktNumberOrQuoted(const std::string& code) {
  const bool canonical = code == "0" || (!code.empty() && code[0] != '0' &&
                                         code.find_first_not_of("0123456789") == std::string::npos);
  return canonical ? code : WktQuoted(code);
}

}  // namespace

std::string EllipsoidWkt2(const std::string& name, double semiMajorAxis, double inverseFlattening) {
  // WKT2 writes a sphere's 1/f as 0; -0 is the same sphere.
  const std::string flattening = inverseFlattening == 0 ? "0" : ShortestText(inverseFlattening);
  return "ELLIPSOID[" + WktQuoted(name) + "," + ShortestText(semiMajorAxis) + "," + flattening +
         ",LENGTHUNIT[\"metre\",1]]";
}

std::string EllipsoidWkt2(const std::string& name, double semiMajorAxis, double inverseFlattening,
                          const std::string& authority, const std::string& code) {
  std::string wkt = EllipsoidWkt2(name, semiMajorAxis, inverseFlattening);
  wkt.pop_back();
  return wkt + ",ID[" + WktQuoted(authority) + "," + WktNumberOrQuoted(code) + "]]";
}

std::string EllipsoidProjString(double semiMajorAxis, double inverseFlattening) {
  // PROJ refuses +rf=0 ("Must specify ellipsoid or sphere"): a sphere is +R.
  if (inverseFlattening == 0) return "+R=" + ShortestText(semiMajorAxis);
  return "+a=" + ShortestText(semiMajorAxis) + " +rf=" + ShortestText(inverseFlattening);
}
