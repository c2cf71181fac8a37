// The shown ellipsoid as Apply reads it from the window's boxes.
#pragma once

#include <QString>
#include <string>

#include "lib/rules/ellipsoid_rules.h"

class TDBEdit;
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

// A number box as Apply reads it: while it still shows its field as shown
// (nobody typed over it), the field's double to the last bit, which its
// 15-digit display form may not give back; otherwise its text, by ReadNumber.
TNumberEntry ReadNumberBox(const TDBEdit& box);

// Trims the name and code and converts the two numbers under the user's
// separators, exactly as Apply does; reads nothing else.
TShownEllipsoid ReadShownEllipsoid(const TfrmSetEllipsoid& form);
