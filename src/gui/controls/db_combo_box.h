#pragma once

#include <QComboBox>

#include "lib/binding/field_data_link.h"

class TDataSource;

// An editable combo box bound to one text field of a record set.
//
// While the record set is open every change the user makes asks for edit
// state; a change that cannot be made is undone at once. The text is written
// into the field when the record set gathers the controls' texts, when the box
// loses the focus and when its list closes. Texts set from code are shown
// without flagging them as unsaved. Its list is never filled.
class TDBComboBox : public QComboBox, private TFieldDataLink::TControl {
  Q_OBJECT
  Q_PROPERTY(QString DataField READ DataField WRITE setDataField)
  Q_PROPERTY(bool AutoDropDown READ AutoDropDown WRITE setAutoDropDown)
  Q_PROPERTY(int MaxLength READ MaxLength WRITE setMaxLength)
  // "clBtnFace" paints the box in the button-face colour; "clWindow" as an edit.
  Q_PROPERTY(QString Color READ Color WRITE setColor)

 public:
  explicit TDBComboBox(QWidget* parent = nullptr);

  void SetDataSource(TDataSource* source) { link_.SetDataSource(source); }
  TDataSource* DataSource() const { return link_.DataSource(); }
  QString DataField() const { return QString::fromStdString(link_.FieldName()); }
  void setDataField(const QString& name) { link_.SetFieldName(name.toStdString()); }
  TField* Field() const { return link_.Field(); }

  // Opens the list on any key but Tab and Enter.
  bool AutoDropDown() const { return autoDropDown_; }
  void setAutoDropDown(bool on) { autoDropDown_ = on; }
  // 0 means no limit.
  int MaxLength() const { return maxLength_; }
  void setMaxLength(int length);

  QString Color() const { return color_; }
  void setColor(const QString& color);

  // Read-only for the binding only: the user's changes are undone at once.
  bool ReadOnly() const { return link_.ReadOnly; }
  void SetReadOnly(bool readOnly) { link_.ReadOnly = readOnly; }

  QString Text() const { return currentText(); }
  // Shows `text`; the unsaved-text flag and the record set's state stay.
  void SetText(const QString& text);
  bool IsModified() const { return modified_; }

  void hidePopup() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void DataChange() override;
  void UpdateData() override;
  void UserEdited();

  TFieldDataLink link_{*this};
  bool autoDropDown_ = false;
  int maxLength_ = 0;
  bool modified_ = false;
  QString color_ = "clWindow";
};
