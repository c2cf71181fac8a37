// Telling which kind of definition a text is, before PROJ reads it.
#pragma once

#include <string>
#include <string_view>

enum class TDefinitionForm {
  None,        // no text PROJ is asked about
  EpsgCode,    // "EPSG:nnnn"
  ProjString,  // "+a=... +rf=...": naming an ellipsoid (+a, +R, +ellps, +datum or +init)
  Wkt,         // a WKT node: a keyword, then "[" or "("
};

struct TDefinitionText {
  TDefinitionForm form = TDefinitionForm::None;
  // EpsgCode: the code's digits (one to nine). ProjString: the text as PROJ
  // reads a CRS from it. Wkt: the text. Empty for None.
  std::string text;
};

// Blanks around the text are ignored; a text holding a NUL byte is none
// (PROJ would read only up to it). Linear in the text's length and with no
// recursion, so that any clipboard, megabytes or binary, is classified.
TDefinitionText ClassifyDefinition(std::string_view text);
