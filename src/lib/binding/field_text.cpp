/*
 * Converts between a field's value and a control's text. Display goes by the type of the value
 * held, while writing, key filtering and alignment go by the field's declared type.
 */
#include "lib/binding/field_text.h"

#include <charconv>

#include "lib/data/field.h"
#include "lib/rules/float_errors.h"
#include "lib/rules/float_to_text.h"
#include "lib/rules/str_to_float.h"
#include "lib/rules/trim.h"

std::string FieldDisplayText(const TField& field) {
  const TValue& value = field.Value();
  if (const auto* number = std::get_if<double>(&value)) return FloatToDisplayText(*number);
  if (std::holds_alternative<TBlob>(value)) return "(BLOB)";
  return field.AsString();
}

void SetFieldText(TField& field, const std::string& text) {
  const TFieldType type = field.DataType();
  if (IsFloatKind(type)) {
    if (text.empty()) return field.Clear();
    long double number = 0;
    // The conversion comes before any write, so a refused text leaves the field's value as it was.
    if (!TryStrToFloat(text, number)) throw EConvertError("\"" + text + "\" is not a valid float");
    return field.SetAsFloat(ToStatementDouble(number));
  }
  if (IsIntegerKind(type)) {
    // Tested before trimming: a text of blanks does not clear the field but is refused below,
    // where no digits are left.
    if (text.empty()) return field.Clear();
    const std::string digits = Trim(text);
    std::int64_t number = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // from_chars stops at the first character it cannot use, so "12a" gives 12 without an error
    // and only the end pointer shows the rest. A number beyond 64 bits sets ec.
    if (result.ec != std::errc() || result.ptr != digits.data() + digits.size())
      throw EConvertError("\"" + text + "\" is not a valid integer");
    return field.SetValue(number);
  }
  if (type == TFieldType::ftBlob) return field.SetValue(TBlob{text});
  field.SetAsString(text);
}

std::string FieldTypedCharacter(const TField& field, const std::string& character) {
  if (IsFloatKind(field.DataType()) && (character == "." || character == ","))
    return FormatSettings().DecimalSeparator;
  return character;
}

// Expects the character as FieldTypedCharacter returns it: with "," as the separator a typed "."
// is refused here unless it was mapped to "," first.
bool FieldAcceptsCharacter(const TField& field, const std::string& character) {
  const bool isSign = character == "+" || character == "-";
  const bool isDigit = character.size() == 1 && character[0] >= '0' && character[0] <= '9';
  if (IsFloatKind(field.DataType())) {
    return isDigit || isSign || character == "E" || character == "e" ||
           character == FormatSettings().DecimalSeparator;
  }
  if (IsIntegerKind(field.DataType())) return isDigit || isSign;
  return true;
}

bool IsRightAligned(const TField& field) {
  return IsFloatKind(field.DataType()) || IsIntegerKind(field.DataType());
}
