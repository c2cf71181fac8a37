#pragma once

#include <QLineEdit>
#include <optional>
#include <utility>
#include <vector>

#include "lib/binding/field_data_link.h"
#include "lib/data/params.h"

class TDataSource;

enum class TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

// A line edit bound to one field of a record set.
//
// It shows the field of the current row and writes its text back into the
// field when the record set gathers the controls' texts and when it loses the
// focus in edit or insert state. Every change the user makes (typing, pasting,
// cutting, deleting, dropping, undoing, from the keyboard, the context menu or
// the mouse) asks the record set for edit state; a change that cannot be made
// is undone at once, and typed keys the field cannot take are dropped.
// IsModified() is set by every change of the text (by the user or from code)
// and cleared whenever the edit re-shows or writes its field.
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

  // The length limit in characters (a surrogate pair is one); 0 means none.
  // It limits what the user enters and what SetText shows; a stored text is
  // shown whole. Hides QLineEdit's own limit, which is set beyond any text.
  int MaxLength() const { return maxLength_; }
  void setMaxLength(int length) { maxLength_ = length; }
  int CharCase() const { return static_cast<int>(charCase_); }
  void setCharCase(int charCase) { charCase_ = static_cast<TEditCharCase>(charCase); }

  // Read-only for the user and for the binding alike.
  bool ReadOnly() const { return isReadOnly(); }
  void SetReadOnly(bool readOnly);

  QString Text() const { return text(); }
  // Shows `text` cut to the limit and flags it as unsaved when it differs;
  // asks for no edit state.
  void SetText(const QString& text);
  bool IsModified() const { return modified_; }
  // Shows `text`, already written into the field, wherever the field holds
  // the value it holds now, until the record set closes: a number keeps every
  // digit it was given instead of the display form's 15, also after stepping
  // away and back. The unsaved-text flag is cleared.
  void ShowWritten(const QString& text);
  // The field's value that the shown display text stands for, as long as
  // nobody has changed the text since the edit showed its field; none
  // otherwise, and none for a text of ShowWritten, which is read as typed. A
  // number shown in its 15-digit display form stands for the stored double.
  std::optional<TValue> ShownFieldValue() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void DataChange() override;
  void UpdateData() override;
  void ActiveChange() override;
  void Show(const QString& text);
  // Takes the user's change that has just been made, or undoes it.
  void UserChanged();
  // Selects the whole text with the cursor at its start, so that a text
  // longer than the box shows from its first character.
  void SelectAllFromStart();
  // Shows `text` with the cursor at `cursor`, unless it is shown already.
  void Restore(const QString& text, int cursor);
  // Asks for edit state under the error guard; true when editing.
  bool RequestEdit();

  TFieldDataLink link_{*this};
  TEditCharCase charCase_ = TEditCharCase::ecNormal;
  int maxLength_ = 0;
  QString lastText_;  // the text before the change being made
  bool modified_ = false;
  bool showing_ = false;
  // ShowWritten's texts, by the field value each stands for.
  std::vector<std::pair<TValue, QString>> written_;
  // The field's value and the display text the edit last showed for it.
  std::optional<std::pair<TValue, QString>> shown_;
};
