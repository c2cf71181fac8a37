#pragma once

#include <QLineEdit>

#include "controls/field_data_link.h"

class TDataSource;

enum class TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

// A line edit bound to one field of a record set.
//
// It shows the field of the current row and writes its text back into the
// field when the record set gathers the controls' texts and when it loses the
// focus in edit or insert state. Typing asks the record set for edit state;
// keys the field cannot take are dropped. IsModified() is set by every change
// of the text (typed, pasted or set from code) and cleared whenever the edit
// re-shows or writes its field.
class TDBEdit : public QLineEdit, private TFieldDataLink::TControl {
  Q_OBJECT
  Q_PROPERTY(QString DataField READ DataField WRITE setDataField)
  Q_PROPERTY(int MaxLength READ MaxLength WRITE setMaxLength)
  Q_PROPERTY(int CharCase READ CharCase WRITE setCharCase)

 public:
  explicit TDBEdit(QWidget* parent = nullptr);

  void SetDataSource(TDataSource* source) { link_.SetDataSource(source); }
  TDataSource* DataSource() const { return link_.DataSource(); }
  QString DataField() const { return QString::fromStdString(link_.FieldName()); }
  void setDataField(const QString& name) { link_.SetFieldName(name.toStdString()); }
  TField* Field() const { return link_.Field(); }

  // The length limit in characters; 0 means none. Hides QLineEdit's own,
  // whose "none" is 32767.
  int MaxLength() const { return maxLength_; }
  void setMaxLength(int length);
  int CharCase() const { return static_cast<int>(charCase_); }
  void setCharCase(int charCase) { charCase_ = static_cast<TEditCharCase>(charCase); }

  // Read-only for the user and for the binding alike.
  bool ReadOnly() const { return isReadOnly(); }
  void SetReadOnly(bool readOnly);

  QString Text() const { return text(); }
  // Shows `text` cut to the limit and flags it as unsaved when it differs;
  // asks for no edit state.
  void SetText(const QString& text) { setText(text); }
  bool IsModified() const { return modified_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void DataChange() override;
  void UpdateData() override;
  void ActiveChange() override;
  void Show(const QString& text);
  void ApplyMaxLength();
  // Asks for edit state under the error guard; true when editing.
  bool RequestEdit();

  TFieldDataLink link_{*this};
  TEditCharCase charCase_ = TEditCharCase::ecNormal;
  int maxLength_ = 0;
  bool modified_ = false;
  bool showing_ = false;
};
