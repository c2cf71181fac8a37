// Telling which kind of definition a text is, before PROJ reads it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

enum class TDefinitionForm {
  None,  // no text PROJ is asked about
  // An authority's code, as PROJ's database keys its objects: "EPSG:7030",
  // "ESRI:107001", "IGNF:ELG037", or the OGC URN of one,
  // "urn:ogc:def:ellipsoid:EPSG::7030" (of an ellipsoid, a CRS or a datum).
  AuthorityCode,
  ProjString,  // "+a=... +rf=...": naming an ellipsoid (+a, +R, +ellps, +datum or +init)
  Wkt,         // a WKT node: a keyword, then "[" or "("
  // Longer than kMaxDefinitionBytes, or a PROJ string of more than
  // kMaxProjParameters parameters: no ellipsoid's definition is, and PROJ's
  // reading time grows with the square of the parameters.
  TooLarge,
};

// Bounds far above any real definition: a whole projected CRS in WKT2 with
// its remarks is some 10 KB, a PROJ string a few dozen parameters.
inline constexpr size_t kMaxDefinitionBytes = 256 * 1024;
inline constexpr size_t kMaxProjParameters = 200;

struct TDefinitionText {
  TDefinitionForm form = TDefinitionForm::None;
  // AuthorityCode: the code (letters, digits, "_", "-" and "."; at most 32).
  // ProjString: the text as PROJ reads a CRS from it. Wkt: the text. Empty
  // otherwise.
  std::string text;
  // AuthorityCode: the authority's name in upper case ("EPSG").
  std::string authority;
};

// Blanks around the text are ignored; a text holding a NUL byte is none
// (PROJ would read only up to it). Linear in the text's length and with no
// recursion, so that any clipboard, megabytes or binary, is classified.
TDefinitionText ClassifyDefinition(std::string_view text);
