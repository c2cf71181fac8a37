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

// A stored double as Apply takes it: the number of the shortest text that
// Apply reads back to it (ShortestBoxText), read as that text typed would be.
// Its double is `value` to the last bit, while B derives from the decimal
// number the double stands for, as from typed digits, not from the binary
// double's own expansion, which lies up to half a unit away. A value that is
// not finite is no number, as its display text ("INF", "NAN") typed is none.
TNumberEntry ReadStoredNumber(double value);

// A number box as Apply reads it: while it still shows its field as shown
// (nobody typed over it), the field's double by ReadStoredNumber, which its
// 15-digit display form may not give back; otherwise its text, by ReadNumber.
TNumberEntry ReadNumberBox(const TDBEdit& box);

// Trims the name and code and converts the two numbers under the user's
// separators, exactly as Apply does; reads nothing else.
TShownEllipsoid ReadShownEllipsoid(const TfrmSetEllipsoid& form);
