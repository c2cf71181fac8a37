// The shown ellipsoid as Apply reads it from the window's boxes.
#pragma once

#include <QString>
#include <string>

#include "lib/rules/ellipsoid_rules.h"

class TfrmSetEllipsoid;

struct TShownEllipsoid {
  std::string name;  // trimmed
  std::string code;  // trimmed
  TNumberEntry semiMajorAxis;
  TNumberEntry inverseFlattening;
};

// A box's text converted under the user's separators, as Apply converts it;
// throws EOverflow for a number beyond the extended range.
TNumberEntry ReadNumber(const QString& text);

// Trims the name and code and converts the two numbers under the user's
// separators, exactly as Apply does; reads nothing else.
TShownEllipsoid ReadShownEllipsoid(const TfrmSetEllipsoid& form);
