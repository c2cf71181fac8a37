/*
 * Reads and writes a column's value through its record set by column index, holding no value
 * itself. The same field object therefore follows the current row, or the edit buffer during an
 * edit.
 */
#include "lib/data/field.h"

#include <charconv>

#include "lib/data/sql_query.h"

TField::TField(TSQLQuery& dataSet, int index, std::string name, TFieldKind kind)
    : dataSet_(dataSet), index_(index), name_(std::move(name)), kind_(kind) {}

const TValue& TField::Value() const {
  return dataSet_.FieldValue(index_);
}

bool TField::IsNull() const {
  return std::holds_alternative<std::monostate>(Value());
}

std::string TField::AsString() const {
  const TValue& value = Value();
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  if (const auto* blob = std::get_if<TBlob>(&value)) return blob->bytes;
  if (const auto* number = std::get_if<double>(&value)) {
    char buffer[32];
    // Without a format, to_chars writes the shortest text that reads back as the same double, at
    // most 24 characters; it adds no terminator, so ptr marks the end.
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, *number).ptr);
  }
  if (const auto* integer = std::get_if<std::int64_t>(&value)) return std::to_string(*integer);
  return {};
}

double TField::AsFloat() const {
  const TValue& value = Value();
  if (const auto* number = std::get_if<double>(&value)) return *number;
  if (const auto* integer = std::get_if<std::int64_t>(&value)) return static_cast<double>(*integer);
  // Null, text and blobs give 0; text is not parsed, so "12" gives 0 too.
  return 0;
}

void TField::SetValue(TValue value) {
  dataSet_.SetFieldValue(index_, std::move(value));
}
