#pragma once

#include <string>

#include "lib/data/field_kinds.h"
#include "lib/data/params.h"

class TSQLQuery;

enum TProviderFlag { pfInUpdate = 1, pfInKey = 2 };

// A column of an open record set. Its value is that of the record set's
// current row, or of the row being edited while the record set is in edit or
// insert state.
class TField {
 public:
  TField(TSQLQuery& dataSet, int index, std::string name, TFieldKind kind);

  TSQLQuery& DataSet() const { return dataSet_; }
  int Index() const { return index_; }
  const std::string& FieldName() const { return name_; }
  TFieldType DataType() const { return kind_.type; }
  // Width in bytes of a text field of limited width; 0 for other kinds.
  int Size() const { return kind_.size; }
  int ProviderFlags = pfInUpdate;

  const TValue& Value() const;
  bool IsNull() const;
  // The value as text bytes; empty for null. Numbers are not formatted here.
  std::string AsString() const;
  double AsFloat() const;

  // Sets the value of the row being edited; fails unless the record set is in
  // edit or insert state. Marks the row as modified.
  void SetValue(TValue value);
  void SetAsString(std::string text) { SetValue(std::move(text)); }
  void SetAsFloat(double value) { SetValue(value); }
  void Clear() { SetValue(std::monostate{}); }

 private:
  TSQLQuery& dataSet_;
  int index_;
  std::string name_;
  TFieldKind kind_;
};
