#pragma once

#include <string>

#include "lib/data/data_source.h"

class TField;

// The link of a bound control to one field of a data source's record set.
//
// Invariant: Field() is the record set's field named FieldName() while the
// link is active, nullptr otherwise.
class TFieldDataLink : public TDataLink {
 public:
  // The control behind the link.
  class TControl {
   public:
    virtual ~TControl() = default;
    // Re-show the field's value, clearing the control's unsaved-text flag.
    virtual void DataChange() = 0;
    // Write unsaved text into the field, if the control holds some.
    virtual void UpdateData() = 0;
    // The record set opened or closed, or the link changed its source.
    virtual void ActiveChange() {}
  };

  explicit TFieldDataLink(TControl& control) : control_(control) {}
  ~TFieldDataLink() override { SetDataSource(nullptr); }

  const std::string& FieldName() const { return fieldName_; }
  // A name that differs, in letter case alone included, looks the field up
  // again and re-shows it; the same name does nothing. Throws
  // 'Field not found : "name"' when the open record set lacks the field.
  void SetFieldName(const std::string& name);
  TField* Field() const { return field_; }

  // The binding's own read-only state.
  bool ReadOnly = false;
  // Linked to an open, writable record set with the field, and not read-only.
  bool CanModify() const;
  // The record set is in edit or insert state.
  bool Editing() const;
  // Asks for edit state; true when the control can modify and the record set
  // is in edit or insert state afterwards.
  bool Edit();

  void DataEvent(TDataEvent event, TField* field) override;

 private:
  void UpdateField();

  TControl& control_;
  std::string fieldName_;
  TField* field_ = nullptr;
};
