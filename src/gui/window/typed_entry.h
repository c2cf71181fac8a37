// Filling the window's boxes from code as a person typing would, for the keys
// that take an ellipsoid from elsewhere (a pasted definition, the EPSG list).
#pragma once

#include <string>

class QLineEdit;
class TfrmSetEllipsoid;

// Replaces the box's whole text as a person pasting over it would: the box
// asks for edit state and flags the text as unsaved.
void TypeOver(QLineEdit* box, const std::string& text);

// Types a and 1/f into the number boxes as the shortest texts that read back
// to these doubles, writes the boxes into the row as leaving them would (so
// that moving into a box later shows the values rather than dropping them),
// and keeps those texts shown: Apply then reads these doubles to the last
// bit, where the field's display form would give 15 digits.
void TypeExactNumbers(TfrmSetEllipsoid& form, double semiMajorAxis, double inverseFlattening);
