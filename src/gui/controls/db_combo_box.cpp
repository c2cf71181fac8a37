/*
 * Carries text between an editable box and a field through link_. Typing reaches UserEdited, which
 * asks for edit state and sets modified_; DataChange copies the field into the box and clears that
 * flag; UpdateData writes back only flagged text.
 */
#include "gui/controls/db_combo_box.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <limits>

#include "gui/controls/accessibility.h"
#include "gui/controls/application_link.h"
#include "lib/binding/field_text.h"
#include "lib/data/field.h"

TDBComboBox::TDBComboBox(QWidget* parent) : QComboBox(parent) {
  InstallAccessibleInterfaces();
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  setCompleter(nullptr);
  setMaxLength(0);
  // textEdited fires for the user's edits but not for setText, so texts shown by code never set
  // modified_.
  connect(lineEdit(), &QLineEdit::textEdited, this, [this] { UserEdited(); });
}

void TDBComboBox::setMaxLength(int length) {
  maxLength_ = length;
  // QLineEdit's default of 32,767 would cut longer names when shown.
  lineEdit()->setMaxLength(length > 0 ? length : std::numeric_limits<int>::max());
}

void TDBComboBox::setColor(const QString& color) {
  color_ = color;
  QPalette colors = palette();
  const QPalette::ColorRole source = color == "clBtnFace" ? QPalette::Button : QPalette::Base;
  // The colour comes from the application's palette, not the box's own, so "clWindow" restores the
  // normal base after "clBtnFace" replaced it.
  colors.setColor(QPalette::Base, QApplication::palette().color(source));
  setPalette(colors);
}

void TDBComboBox::SetText(const QString& text) {
  // Setting an equal text would still move the cursor and drop the selection.
  if (text != currentText()) lineEdit()->setText(text);
}

void TDBComboBox::DataChange() {
  if (view()->isVisible()) return;  // the text holds while the list is open
  const TField* field = link_.Active() ? link_.Field() : nullptr;
  lineEdit()->setText(field != nullptr ? QString::fromStdString(FieldDisplayText(*field))
                                       : QString());
  lineEdit()->setCursorPosition(0);  // a long name shows from its first character
  modified_ = false;
}

void TDBComboBox::UpdateData() {
  if (!modified_ || link_.Field() == nullptr || !link_.Editing()) return;
  SetFieldText(*link_.Field(), currentText().toStdString());
  // Cleared only after the field took the text; if SetFieldText throws, the text still counts as
  // unsaved.
  modified_ = false;
}

void TDBComboBox::UserEdited() {
  if (!link_.Active()) return;  // free text, written nowhere
  // Text and cursor are saved first, because Edit can lead to DataChange, which overwrites both.
  const QString changed = lineEdit()->text();
  const int cursor = lineEdit()->cursorPosition();
  bool editing = false;
  RunGuarded([&] { editing = link_.Edit(); });
  if (!editing) return DataChange();
  // Entering edit state on a record set without rows appends one, which the
  // box then shows: the user's text stays all the same.
  if (lineEdit()->text() != changed) {
    lineEdit()->setText(changed);
    lineEdit()->setCursorPosition(cursor);
  }
  // Set last, since a DataChange during Edit would have cleared it.
  modified_ = true;
}

void TDBComboBox::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  const bool closesList =
      key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Return || key == Qt::Key_Enter;
  if (autoDropDown_ && !closesList && !view()->isVisible()) showPopup();
  QComboBox::keyPressEvent(event);
}

void TDBComboBox::hidePopup() {
  QComboBox::hidePopup();
  RunGuarded([this] { UpdateData(); });
}

void TDBComboBox::focusOutEvent(QFocusEvent* event) {
  QComboBox::focusOutEvent(event);
  // Switching to another window writes nothing; the text stays flagged until the focus moves
  // within this window or the texts are gathered.
  if (window()->isActiveWindow() && event->reason() != Qt::ActiveWindowFocusReason)
    RunGuarded([this] { UpdateData(); });
}
