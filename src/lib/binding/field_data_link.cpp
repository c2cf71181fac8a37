/*
 * Caches a pointer to the named field and passes the data source's events on to the control. The
 * pointer is looked up again when the name changes or the record set opens or closes; the other
 * events leave it as it is.
 */
#include "lib/binding/field_data_link.h"

#include "lib/data/sql_query.h"

void TFieldDataLink::SetFieldName(const std::string& name) {
  if (name == fieldName_) return;
  fieldName_ = name;
  UpdateField();
  control_.DataChange();
}

bool TFieldDataLink::CanModify() const {
  return !ReadOnly && field_ != nullptr && Active() && DataSet()->CanModify();
}

bool TFieldDataLink::Editing() const {
  if (!Active()) return false;
  const TDataSetState state = DataSet()->State();
  return state == TDataSetState::dsEdit || state == TDataSetState::dsInsert;
}

bool TFieldDataLink::Edit() {
  if (!CanModify()) return false;
  DataSource()->Edit();
  return Editing();
}

void TFieldDataLink::UpdateField() {
  // Cleared before the lookup, so that a FieldByName that throws leaves no pointer to the previous
  // field.
  field_ = nullptr;
  if (Active() && !fieldName_.empty()) field_ = &DataSet()->FieldByName(fieldName_);
}

void TFieldDataLink::DataEvent(TDataEvent event, TField* field) {
  switch (event) {
    case TDataEvent::ActiveChanged:
      // The old pointer goes first, so the control lets go of the former value before the lookup,
      // which may throw; the second DataChange shows the field found.
      field_ = nullptr;
      control_.ActiveChange();
      control_.DataChange();
      UpdateField();
      control_.DataChange();
      break;
    case TDataEvent::DataSetChanged:
      control_.DataChange();
      break;
    case TDataEvent::FieldChanged:
      if (field == field_) control_.DataChange();
      break;
    case TDataEvent::UpdateRecord:
      control_.UpdateData();
      break;
    case TDataEvent::StateChanged:
    case TDataEvent::RowsMayFollow:
      break;
  }
}
