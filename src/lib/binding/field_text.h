// Field values as the bound controls show and take them.
#pragma once

#include <string>

class TField;

// The text a control shows for the field's current value: empty for null, a
// text unchanged, a float in the general 15-digit form.
std::string FieldDisplayText(const TField& field);

// Writes a typed text into the field: a text field takes it unchanged; a
// float field becomes null for the empty text and otherwise takes the number
// the text denotes (TryStrToFloat). Throws EConvertError '"text" is not a
// valid float' (or integer) for a text that is no number.
void SetFieldText(TField& field, const std::string& text);

// The character a typed character (UTF-8) enters into the field: a float
// field takes "." and "," alike as the decimal separator, so that a separator
// of the other convention is not lost; other characters stay as typed.
std::string FieldTypedCharacter(const TField& field, const std::string& character);

// Whether a bound edit accepts the typed character (UTF-8) for the field: a
// float field takes digits, "+", "-", "E", "e" and the decimal separator, an
// integer field digits and signs, other fields everything.
bool FieldAcceptsCharacter(const TField& field, const std::string& character);

// Numbers are right-aligned.
bool IsRightAligned(const TField& field);
